#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>

// A stored target and a one-argument action of it; screens call back whoever opened them through one. The target is
// kept alive as long as the callback.
class ZVCallBack {
public:
    // Calls the action on the target with the argument; the result widened to pointer size.
    using Selector = std::function<intptr_t(void* target, void* argument)>;

    ZVCallBack() = default;
    ZVCallBack(std::shared_ptr<void> notifier, Selector selector);
    static ZVCallBack initWithNotifier(std::shared_ptr<void> notifier, Selector selector);
    static std::unique_ptr<ZVCallBack> callBackWithNotifier(std::shared_ptr<void> notifier, Selector selector);

    // The action's result: a boolean as 0 or 1, 0 for an action that returns nothing (or when none is set).
    intptr_t callback(void* argument) const;

    const std::shared_ptr<void>& mNotifier() const { return m_notifier; }
    void setMNotifier(std::shared_ptr<void> notifier) { m_notifier = std::move(notifier); }
    const Selector& mSelector() const { return m_selector; }
    void setMSelector(Selector selector) { m_selector = std::move(selector); }

    // The action for a member function of T taking one pointer argument.
    template <class T, class R, class A>
    static Selector action(R (T::*method)(A*))
    {
        return [method](void* target, void* argument) -> intptr_t {
            T* object = static_cast<T*>(target);
            if constexpr (std::is_void_v<R>) {
                (object->*method)(static_cast<A*>(argument));
                return 0;
            } else if constexpr (std::is_pointer_v<R>) {
                return reinterpret_cast<intptr_t>((object->*method)(static_cast<A*>(argument)));
            } else {
                return static_cast<intptr_t>((object->*method)(static_cast<A*>(argument)));
            }
        };
    }

private:
    std::shared_ptr<void> m_notifier;
    Selector m_selector;
};
