# The two entry points of the README: `make run` and `make test`.
# Each installs missing Debian packages, configures once, builds, then acts.
# The other build directories (build-debug, build-asan, build-tsan) configure on every call.
BUILD_DIR   ?= build
PRESET      ?= dev
WERROR      ?= $(or $(TARNWICK_WERROR),OFF)
JOBS        ?= $(shell nproc)

.PHONY: deps configure build run test bench debug asan tsan clean format format-check

deps:
	@./scripts/install-deps.sh

$(BUILD_DIR)/build.ninja:
	cmake --preset $(PRESET) -DTARNWICK_WERROR=$(WERROR)

configure: deps $(BUILD_DIR)/build.ninja

build: configure
	cmake --build $(BUILD_DIR) --parallel $(JOBS)

# The embedded browser's sandbox cannot run as root; only then is it switched off.
run: build
	@if [ "$$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi; ./$(BUILD_DIR)/app/tarnwick

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure --parallel $(JOBS) --timeout 900

bench: build
	@for b in $(BUILD_DIR)/bench/*_bench; do echo "== $$b"; $$b; done

# A plain debug build for development: assertions on, no sanitizers.
debug: deps
	cmake --preset debug -DTARNWICK_WERROR=$(WERROR)
	cmake --build build-debug --parallel $(JOBS)
	cd build-debug && ctest --output-on-failure --parallel $(JOBS) --timeout 900

asan: deps
	cmake --preset asan
	cmake --build build-asan --parallel $(JOBS)
	cd build-asan && ctest --output-on-failure --parallel $(JOBS) --timeout 900

# The thread sanitizer over the tree box's data model, whose indexes are built on other
# threads while the tree is edited (its stress test among them).
TSAN_TESTS ?= tree_model_tests
tsan: deps
	cmake --preset tsan
	cmake --build build-tsan --parallel $(JOBS) --target $(TSAN_TESTS)
	cd build-tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
		ctest --output-on-failure --timeout 900 -R '^$(TSAN_TESTS)$$'

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

# Fails, naming the places, where a source file differs from what `make format` makes of it.
format-check: deps
	@git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror

clean:
	rm -rf $(BUILD_DIR) build-debug build-asan build-tsan
