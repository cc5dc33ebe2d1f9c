#pragma once
// Process-wide singletons live as function-static objects inside a wrapper derived from their
// class: built on first use, destroyed at exit in the reverse order of first use. The wrapper
// records its destruction, so code that may run during exit (destructors of other statics) can
// ask whether the object is already gone instead of touching a dead one.

template <class T> class singleton_wrapper : public T
{
public:
    singleton_wrapper() = default;
    ~singleton_wrapper() { m_is_destroyed = true; }

    singleton_wrapper(const singleton_wrapper&) = delete;
    singleton_wrapper& operator=(const singleton_wrapper&) = delete;

    static bool m_is_destroyed;
};

template <class T> bool singleton_wrapper<T>::m_is_destroyed = false;

// The getter side: singleton<CFoo>::get_instance() is what CFoo::GetInstance returns.
// T's constructor may be protected: the wrapper derives from T.
template <class T> class singleton
{
public:
    static T& get_instance()
    {
        static singleton_wrapper<T> instance;
        return instance;
    }
    static bool is_destroyed() { return singleton_wrapper<T>::m_is_destroyed; }
};
