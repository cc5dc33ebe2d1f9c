#pragma once
// The QWidget behind every window: it shows the window's backing image and turns Qt's input,
// focus, activation and geometry events into the window's messages.
#include <QWidget>

#include "platform/win/user/qt/WinCore.h"

namespace pelvar::win
{

class WinWidget : public QWidget
{
public:
    WinWidget(HWND hwnd, QWidget* parent, Qt::WindowFlags flags);
    HWND Handle() const { return m_hwnd; }
    void Detach() { m_hwnd = nullptr; }

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

private:
    void OnGeometryFromQt();
    HWND m_hwnd;
};

// Translation of Qt input into messages (Input.cpp).
bool HandleMouseEvent(WinWidget* w, QEvent* e);
bool HandleWheelEvent(WinWidget* w, QEvent* e);
bool HandleKeyEvent(WinWidget* w, QEvent* e);
bool HandleInputMethodEvent(WinWidget* w, QEvent* e);
void HandleLeaveEvent(WinWidget* w);

} // namespace pelvar::win
