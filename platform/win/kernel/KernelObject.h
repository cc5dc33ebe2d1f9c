#pragma once
// The handle table behind events, mutexes, threads and every other waitable HANDLE.
//
// A HANDLE is a pointer to an entry of the table; each entry holds a reference to a kernel
// object, and several entries may share one object (a named mutex opened twice). All state of
// all waitable objects is guarded by one lock, and every change wakes all waiters, who then
// check their objects again: simple and correct for the handful of threads the program runs.
// Other parts of the platform (process handles, ...) add object kinds by deriving from
// KernelObject and calling RegisterHandle.
#include "platform/win/base/WinDef.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

namespace pelvar
{

class KernelObject
{
public:
    virtual ~KernelObject() = default;
    // Whether WaitForSingleObject may be called on it.
    virtual bool IsWaitable() const { return true; }
    // Called with KernelLock() held: whether a wait by thread tid would be satisfied now.
    // pulseMark is the object's PulseMark() when the wait began.
    virtual bool CanAcquire(DWORD tid, uint64_t pulseMark) const = 0;
    // Called with KernelLock() held after CanAcquire said yes: takes what the wait consumes
    // (an auto-reset event's signal, a mutex's ownership).
    virtual void Acquire(DWORD tid, uint64_t pulseMark) { (void)tid, (void)pulseMark; }
    // Events count their pulses; a wait that saw a pulse after it began is satisfied by it.
    virtual uint64_t PulseMark() const { return 0; }
    // Called with KernelLock() held right after Acquire: true once when the wait took an
    // object whose owner ended without releasing it (a mutex: WAIT_ABANDONED).
    virtual bool TakeAbandoned() { return false; }
    // Called with KernelLock() held when a thread starts or stops waiting on the object.
    virtual void WaiterCount(int delta) { (void)delta; }

    // Named objects share one name space inside the process; empty when unnamed.
    std::string m_name;
};

// The lock guarding every kernel object's state and the handle table.
std::mutex& KernelLock();
// Wakes all waiters; call with KernelLock() held after changing an object's state.
void KernelNotify();
// The condition waiters sleep on (with KernelLock()).
std::condition_variable& KernelCondition();

// A new handle to the object. Call without KernelLock() held.
HANDLE RegisterHandle(std::shared_ptr<KernelObject> object);
// The object of a handle, or null (with ERROR_INVALID_HANDLE set) for a closed or unknown one.
// Call without KernelLock() held.
std::shared_ptr<KernelObject> LookupHandle(HANDLE h);
// Typed lookup: null when the handle's object is not a T.
template <class T> std::shared_ptr<T> LookupHandleAs(HANDLE h)
{
    return std::dynamic_pointer_cast<T>(LookupHandle(h));
}

} // namespace pelvar
