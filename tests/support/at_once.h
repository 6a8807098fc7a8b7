#pragma once
// Several copies of the program at once: copy(0) … copy(copies - 1), each on a thread of its own
// (with its own connection, made by copy), all started before any is waited for.
#include <QThread>
#include <functional>
#include <memory>
#include <vector>

namespace tabel::test {

inline void atOnce(int copies, const std::function<void(int)>& copy)
{
    std::vector<std::unique_ptr<QThread>> threads;
    for (int n = 0; n < copies; ++n)
        threads.emplace_back(QThread::create(copy, n));
    for (auto& t : threads)
        t->start();
    for (auto& t : threads)
        t->wait();
}

} // namespace tabel::test
