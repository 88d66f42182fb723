#pragma once
#include <cstdint>
#include <memory>
#include <typeindex>
#include <vector>

class Task;
class TaskManager;

// Told when a task ends.
class TaskDelegate {
public:
    virtual ~TaskDelegate() = default;
    virtual void taskFinished(Task* task) = 0;
};

// An interruptible activity on a task stack; subclasses fill in the hooks. States: 0 new, 1 running, 2 paused,
// 3 finishing (set only by subclasses: the task ends as soon as it is back on top).
class Task {
public:
    virtual ~Task() = default;

    virtual void initialize();
    virtual void startTask() { mTaskState = 1; }
    virtual void resumeTask() { mTaskState = 1; }
    virtual void pauseTask() { mTaskState = 2; }
    virtual void updateTask(float step) { (void)step; }
    virtual void render() {}
    virtual void finishTask();
    bool isRunning() const { return mTaskState == 1; }
    // Whether this task may be pushed over the blocking task on top.
    virtual bool canInterupt(Task* blockingTask);
    virtual void reset() { mManager = nullptr; }
    // True when the touch was consumed.
    virtual bool touched(void* touches, void* event);
    virtual bool touchesMoved(void* touches, void* event);

    TaskDelegate* mDelegate() const { return m_delegate; }
    void setMDelegate(TaskDelegate* delegate) { m_delegate = delegate; }
    Task* mParentTask() const { return m_parentTask; }
    void setMParentTask(Task* parent) { m_parentTask = parent; }
    bool mBlockingTask() const { return m_blockingTask; }

    int32_t mState = 0;
    std::shared_ptr<void> mTag;
    TaskManager* mManager = nullptr;
    int32_t mTaskState = 0;

protected:
    bool m_blockingTask = false;

private:
    TaskDelegate* m_delegate = nullptr;
    Task* m_parentTask = nullptr;
};

// A stack of tasks run for an owner; the last entry is the current task.
class TaskManager : public TaskDelegate {
public:
    ~TaskManager() override;

    void initialize() { mTasks.clear(); }
    void setMOwner(std::shared_ptr<void> owner) { m_owner = std::move(owner); }
    const std::shared_ptr<void>& mOwner() const { return m_owner; }

    // Queues the task at the bottom; started at once only when it is the only one.
    void addTask(std::shared_ptr<Task> task);
    // False when the blocking top task keeps the new one out.
    bool StartNewTask(std::shared_ptr<Task> task);
    void taskFinished(Task* task) override;

    void pauseCurrentTask();
    void resumeCurrentTask();
    void startTask();
    void restartCurrentTask();
    void stopTask();
    void updateTask(float step);
    void render();
    bool touched(void* touches, void* event);
    Task* getCurrentTask() const;
    // The lowest task of type T or derived from it.
    template <class T>
    T* getTaskOfType() const
    {
        for (const auto& task : mTasks)
            if (auto* found = dynamic_cast<T*>(task.get()))
                return found;
        return nullptr;
    }
    void clearTasks();
    void removeAllExcept(std::shared_ptr<Task> task);

    std::vector<std::shared_ptr<Task>> mTasks;

private:
    std::shared_ptr<void> m_owner;
};
