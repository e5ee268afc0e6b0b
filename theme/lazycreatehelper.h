#pragma once

#include <QObject>

#include <functional>

// Runs a stored function once from the event loop, after the code that created the helper has
// returned. Deleting the helper before then drops the pending call.
class LazyCreateHelper : public QObject
{
    Q_OBJECT

public:
    explicit LazyCreateHelper(QObject* parent = nullptr);
    ~LazyCreateHelper() override;

    void setFunction(std::function<void()> function);

public slots:
    void onCreated();

private:
    std::function<void()> m_function;
};
