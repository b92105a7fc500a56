# Two entry points for a fresh Debian 12 or 13 machine (as root, or with sudo):
#   make run    installs what is missing, builds, and starts Pellory (as the
#               user who called sudo, never as root then); in a GNOME session
#               it first installs and enables the build's Shell extension for
#               that user
#   make test   installs what is missing, builds, and runs every test
# make package builds the Debian package pellory_<version>_<arch>.deb here.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps build run package test unit integration sanitize fuzz bench format clean

deps:
	bash scripts/install-deps.sh

# CMAKE_ARGS: further options for the configure step.
build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	bash scripts/run.sh $(BUILD)/app/pellory

package: build
	rm -f $(BUILD)/pellory_*.deb
	cd $(BUILD) && cpack
	cp $(BUILD)/pellory_*.deb .
	@ls pellory_*.deb

test: build
	bash scripts/test.sh $(BUILD)

unit: build
	cd $(BUILD) && ctest -L unit --output-on-failure -j $(JOBS)

integration: build
	cd $(BUILD) && ctest -L integration --output-on-failure

sanitize: deps
	cmake -S . -B $(BUILD)-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPELLORY_CORE_ONLY=ON -DPELLORY_SANITIZE=ON
	cmake --build $(BUILD)-asan -j $(JOBS)
	cd $(BUILD)-asan && ctest -L unit --output-on-failure -j $(JOBS)

fuzz: deps
	CXX=clang++ CC=clang cmake -S . -B $(BUILD)-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELLORY_CORE_ONLY=ON -DPELLORY_FUZZ=ON
	cmake --build $(BUILD)-fuzz -j $(JOBS) --target fuzz_targets
	bash scripts/fuzz.sh $(BUILD)-fuzz

bench: build
	bash scripts/bench.sh $(BUILD)

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-fuzz
