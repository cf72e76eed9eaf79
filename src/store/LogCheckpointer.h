#pragma once

#include "store/Database.h"

#include <memory>

namespace store {

// While it lives, the write-ahead log that a connection's commits grow is copied into the database
// file by a thread of its own, with its own connection, instead of by the writer after its commits:
// a long run of large transactions (a synchronisation) goes on writing while the pages already
// committed are moved home. A copy never blocks the writer nor readers (it is the engine's passive
// checkpoint) and a failed one is only logged: the log stays whole and the next copy takes it up.
// When it ends, a copy still due is made, and the writer's connection copies the log after its
// commits again, as by default.
// Does nothing on a file without a write-ahead log.
class LogCheckpointer
{
public:
    explicit LogCheckpointer(Database& writer);
    ~LogCheckpointer();
    LogCheckpointer(const LogCheckpointer&) = delete;
    LogCheckpointer& operator=(const LogCheckpointer&) = delete;

    // Log pages after a commit from which a copy starts (the engine copies after 1000 by default).
    static constexpr int kPagesBeforeCopy = 1000;

private:
    struct Worker;
    Database& m_writer;
    std::unique_ptr<Worker> m_worker;
};

} // namespace store
