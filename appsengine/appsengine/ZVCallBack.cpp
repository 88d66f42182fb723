/*
 * Pairs a shared target with an action and runs the action on the raw pointer, so the action must
 * cast back to the type the target was stored as.
 */
#include "appsengine/appsengine/ZVCallBack.h"

ZVCallBack::ZVCallBack(std::shared_ptr<void> notifier, Selector selector)
    : m_notifier(std::move(notifier)), m_selector(std::move(selector))
{
}

ZVCallBack ZVCallBack::initWithNotifier(std::shared_ptr<void> notifier, Selector selector)
{
    return ZVCallBack(std::move(notifier), std::move(selector));
}

std::unique_ptr<ZVCallBack> ZVCallBack::callBackWithNotifier(std::shared_ptr<void> notifier, Selector selector)
{
    return std::make_unique<ZVCallBack>(std::move(notifier), std::move(selector));
}

intptr_t ZVCallBack::callback(void* argument) const
{
    // Calling an empty std::function throws, so that case returns first.
    if (!m_selector)
        return 0;
    return m_selector(m_notifier.get(), argument);
}
