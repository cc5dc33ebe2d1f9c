#pragma once
// Test windows that keep the messages reaching them, for the test to read back: a window (any
// class with a window procedure) keeping those its filter takes, and a page or block keeping
// every message handed to its DoMessage.
#include "platform/win/base/WinDef.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <vector>

namespace testsupport
{

// One message as it arrived.
struct Message
{
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Message&) const = default;
};

// The messages kept, in arrival order.
class MessageLog
{
public:
    std::vector<Message> messages;

    void Keep(UINT nMsg, WPARAM wParam, LPARAM lParam)
    {
        messages.push_back({nMsg, wParam, lParam});
    }
    // Those of one message id, in order.
    std::vector<Message> Of(UINT nMsg) const
    {
        std::vector<Message> v;
        std::copy_if(messages.begin(), messages.end(), std::back_inserter(v),
                     [nMsg](const Message& m) { return m.msg == nMsg; });
        return v;
    }
    // The wParams of one message id, in order.
    std::vector<WPARAM> WParamsOf(UINT nMsg) const
    {
        std::vector<WPARAM> v;
        for (const Message& m : messages)
            if (m.msg == nMsg)
                v.push_back(m.wParam);
        return v;
    }
    // The ids of all, in order.
    std::vector<UINT> Ids() const
    {
        std::vector<UINT> v;
        for (const Message& m : messages)
            v.push_back(m.msg);
        return v;
    }
};

// Which messages a recording window keeps.
using MessageFilter = std::function<bool(UINT)>;
// The ids given.
inline MessageFilter OnlyMessages(std::initializer_list<UINT> ids)
{
    return [v = std::vector<UINT>(ids)](UINT nMsg)
    { return std::find(v.begin(), v.end(), nMsg) != v.end(); };
}
// nFirst <= id < nEnd.
inline MessageFilter MessagesIn(UINT nFirst, UINT nEnd)
{
    return [nFirst, nEnd](UINT nMsg) { return nMsg >= nFirst && nMsg < nEnd; };
}

// What becomes of a message once kept.
enum class KeptMessage
{
    Answered, // answered with 0 there and then
    HandedOn, // handled as the window's class handles it
};

// A window of class Base (CWnd, CDialog, CPage ...) keeping the messages its filter takes as
// they reach its window procedure; with no filter it keeps none.
template <class Base> class RecordingWindow : public Base, public MessageLog
{
public:
    using Base::Base;

    MessageFilter filter;
    KeptMessage kept = KeptMessage::Answered;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (filter && filter(message))
        {
            Keep(message, wParam, lParam);
            if (kept == KeptMessage::Answered)
                return 0;
        }
        return Base::WindowProc(message, wParam, lParam);
    }
};

// A page or block of class Base keeping every message handed to its DoMessage.
template <class Base> class RecordingPage : public Base, public MessageLog
{
public:
    using Base::Base;

    KeptMessage kept = KeptMessage::Answered;

    LRESULT DoMessage(UINT nMsg, WPARAM wParam, LPARAM lParam) override
    {
        Keep(nMsg, wParam, lParam);
        return kept == KeptMessage::Answered ? 0 : Base::DoMessage(nMsg, wParam, lParam);
    }
};

} // namespace testsupport
