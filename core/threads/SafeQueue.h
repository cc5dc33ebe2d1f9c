#pragma once
// CSafeQueue<T>: a guarded registry of heap objects handed between windows through posted
// messages. The sender registers the pointer before posting; the receiver takes it out before
// use and ignores an address that is not (or no longer) registered, so a message that arrives
// after the registry let go of its object never touches freed memory. What is still registered
// when the registry goes is deleted with it.
#include "core/threads/MyMutex.h"

#include <algorithm>
#include <vector>

template <class T> class CSafeQueue
{
public:
    CSafeQueue() = default;
    virtual ~CSafeQueue()
    {
        CMyMutexLock lock(m_lock);
        for (T* p : m_arrItems)
            delete p;
        m_arrItems.clear();
    }

    CSafeQueue(const CSafeQueue&) = delete;
    CSafeQueue& operator=(const CSafeQueue&) = delete;

    // Registers a pointer; false for null.
    bool Push(T* p)
    {
        if (p == nullptr)
            return false;
        CMyMutexLock lock(m_lock);
        m_arrItems.push_back(p);
        return true;
    }

    // Takes a registered pointer out and returns it; null when it is not registered.
    T* Take(T* p)
    {
        if (p == nullptr)
            return nullptr;
        CMyMutexLock lock(m_lock);
        auto it = std::find(m_arrItems.begin(), m_arrItems.end(), p);
        if (it == m_arrItems.end())
            return nullptr;
        m_arrItems.erase(it);
        return p;
    }

    // Takes the oldest registered pointer out; null when the registry is empty.
    T* TakeFirst()
    {
        CMyMutexLock lock(m_lock);
        if (m_arrItems.empty())
            return nullptr;
        T* p = m_arrItems.front();
        m_arrItems.erase(m_arrItems.begin());
        return p;
    }

    int GetCount()
    {
        CMyMutexLock lock(m_lock);
        return static_cast<int>(m_arrItems.size());
    }

private:
    CMyMutex m_lock;
    std::vector<T*> m_arrItems;
};
