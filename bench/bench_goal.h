// How a benchmark program states its rows' goals for bench/run.sh.
//
// A row pairs BM_<row>_ours with BM_<row>_peer. Its goal is the largest ratio of ours to
// the peer's time per item (lower is better) that meets it, with the text the table
// shows: add_goal("gcvt", 1.3, "<= 1.3x the floor"). run.sh reads the goals from the
// program's JSON context.

#ifndef BENCH_BENCH_GOAL_H_
#define BENCH_BENCH_GOAL_H_

#include <string>

namespace quarn_bench {

void add_goal(const std::string& row, double max_time_ratio, const std::string& text);
// As above, with the median of BM_<less> taken from ours before the ratio: for a row whose
// goal is on the cost ours adds to work that both sides cannot avoid.
void add_goal(const std::string& row, double max_time_ratio, const std::string& text,
              const std::string& less);

// Runs the registered benchmarks: the body of each program's main.
int run_benchmarks(int argc, char** argv);

}  // namespace quarn_bench

#endif  // BENCH_BENCH_GOAL_H_
