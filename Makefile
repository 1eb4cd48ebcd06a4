# The two commands of the README, and the steps they are made of.
#   make run   set everything up, start the vendor service and the client under Wine
#   make test  set everything up, build both platforms and run every test
#   make bench build the optimised native preset (and the client's list benchmark) and run every
#              benchmark, printing its figures
#   make dist  build the client's installer and the vendor service's Debian package in build/dist

.PHONY: run test bootstrap native windows bench dist clean crash-campaign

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
	cmake --build --preset windows --target goods_list_window_bench qinghe
	bash scripts/bench.sh

# The installer wraps the Windows build; the package takes the service from the optimised build
# (no sanitizers), built alone.
dist: bootstrap
	cmake --preset windows >/dev/null
	cmake --build --preset windows --target installer
	cmake --preset bench >/dev/null
	cmake --build --preset bench --target qinghe-service
	mkdir -p build/dist
	cp build/windows/dist/qinghe-setup.exe build/dist/
	cpack --config build/bench/CPackConfig.cmake -B build/dist -D CPACK_OUTPUT_FILE_PREFIX=$(CURDIR)/build/dist
	rm -rf build/dist/_CPack_Packages
	@ls -l build/dist

test: native windows
	bash scripts/test.sh

# Writers of the local store killed at random 1,000 times on each of its two test tables (the goods
# table, and a table with indexes); not part of `make test`, which runs a short version of the
# same test.
crash-campaign: bootstrap
	cmake --preset native >/dev/null
	cmake --build --preset native --target store_crash_tests
	QINGHE_CRASH_KILLS=1000 build/native/tests/store/store_crash_tests --gtest_brief=1

run: native windows
	bash scripts/run.sh

clean:
	rm -rf build
