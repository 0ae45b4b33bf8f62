#pragma once
// Our side of a benchmark: a named function that does the work on the inputs
// the bench script generated and prints its result (a count, a size) so that
// the work cannot be skipped. Timing is done from outside, as for the peer.
#include <QStringList>
#include <functional>
#include <map>

using BenchFunction = std::function<int(const QStringList &args)>;

std::map<QString, BenchFunction> &BenchRegistry();

struct BenchRegistration {
    BenchRegistration(const char *name, BenchFunction fn) { BenchRegistry()[QString::fromLatin1(name)] = std::move(fn); }
};

#define VELLUMO_BENCH(name, fn) static BenchRegistration bench_registration_##fn(name, fn)
