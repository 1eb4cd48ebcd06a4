# The two commands of the README, and the steps they are made of.
#   make run   set everything up, start the vendor service and the client under Wine
#   make test  set everything up, build both platforms and run every test

.PHONY: run test bootstrap native windows bench clean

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
	bash service/bench/snapshot_bench.sh
	bash service/bench/engines_bench.sh

test: native windows
	bash scripts/test.sh

run: native windows
	bash scripts/run.sh

clean:
	rm -rf build
