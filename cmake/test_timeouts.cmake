# Every test has a time limit, so that a hung Wine, a dialog nobody answers
# or a script that waits cannot hold a CI run. Each limit is a few times the
# test's duration on a loaded 2-core machine; the helpers that add tests set
# the first, the slow tests set their own. cmake/check_test_timeouts.cmake
# (run by tools/test.sh) fails where a test has none.
#   ZEPHO_TEST_TIMEOUT       a test that runs in seconds
#   ZEPHO_SLOW_TEST_TIMEOUT  a Wine test that starts the host or opens dialogs many times
set(ZEPHO_TEST_TIMEOUT 120)
set(ZEPHO_SLOW_TEST_TIMEOUT 300)
