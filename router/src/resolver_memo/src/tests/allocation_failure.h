// Forcing an allocation failure: the test program replaces the global operator new, which
// throws std::bad_alloc once for the thread that armed it.

#ifndef ROUTER_SRC_RESOLVER_MEMO_SRC_TESTS_ALLOCATION_FAILURE_H_
#define ROUTER_SRC_RESOLVER_MEMO_SRC_TESTS_ALLOCATION_FAILURE_H_

namespace resolver_memo_test {

// The calling thread's next operator new throws std::bad_alloc.
void fail_next_allocation_on_this_thread();

}  // namespace resolver_memo_test

#endif  // ROUTER_SRC_RESOLVER_MEMO_SRC_TESTS_ALLOCATION_FAILURE_H_
