#pragma once
// Standard output as the commands write it: what a script reads (paths, lists, JSON). Every
// write is flushed at once; the first one that fails is remembered with its reason, and output
// that cannot be written makes the run fail (exit status 1), as a lost result would otherwise
// pass for success. Used from any thread.

#include <QByteArray>
#include <QString>

#include <functional>

namespace StandardOutput {

// Writes the bytes and flushes them; false once standard output has failed.
bool Write(const QByteArray& bytes);
// Runs once, on the writing thread, when a write fails (a download stops: nobody reads it).
void SetFailureHandler(std::function<void()> handler);
// Flushes what is left; the reason of the first failure, or empty when everything was written.
QString Close();

}  // namespace StandardOutput
