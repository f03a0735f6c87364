# Two entry points: `make run` starts the demo, `make test` builds and passes the tests.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps build run test bench clean

deps:
	bash scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ -n "$$DISPLAY" ]; then \
	  $(BUILD)/wispwood --content content; \
	else \
	  echo "No DISPLAY: running headless for 5 seconds"; \
	  $(BUILD)/wispwood --content content --headless --seconds 5 --screenshot $(BUILD)/demo.png; \
	fi

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	$(BUILD)/wispwood_bench

clean:
	rm -rf $(BUILD)
