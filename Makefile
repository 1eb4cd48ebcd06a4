# The two commands of the README, and the steps they are made of.
#   make run   set everything up, start the vendor service and the client under Wine
#   make test  set everything up, build both platforms and run every test
#   make bench build the optimised native preset (and the client's list benchmark) and run every
#              benchmark, printing its figures

.PHONY: run test bootstrap native windows bench clean crash-campaign

bootstrap:
	@bash scripts/bootstrap.sh

native: bootstrap
	cmake --preset native >/dev/null
	cmake --build --preset native

windows: bootstrap
	cmake --preset windows >/dev/null
	cmake --build --preset windows

bench: bootstrap
	cmake --preset bench >/dev/null
	cmake --build --preset bench
	cmake --preset windows >/dev/null
	cmake --build --preset windows --target goods_list_window_bench
	bash scripts/bench.sh

test: native windows
	bash scripts/test.sh

# Writers of the local store killed at random 1,000 times; not part of `make test`, which runs a
# short version of the same test.
crash-campaign: bootstrap
	cmake --preset native >/dev/null
	cmake --build --preset native --target store_crash_tests
	QINGHE_CRASH_KILLS=1000 build/native/tests/store/store_crash_tests --gtest_brief=1

run: native windows
	bash scripts/run.sh

clean:
	rm -rf build
