# Two entry points: `make run` starts the demo, `make test` builds and passes the tests.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps build run test bench clean sanitize

deps:
	bash scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ -n "$$DISPLAY" ]; then \
	  $(BUILD)/wispwood --content content; \
	else \
	  echo "No DISPLAY: playing the demo story headless with its input script (pictures in $(BUILD)/demo-*.png)"; \
	  $(BUILD)/wispwood --content content --headless --seconds 45 --input content/input/moon_garden.json \
	    --screenshot-at 3=$(BUILD)/demo-title.png --screenshot-at 9.5=$(BUILD)/demo-pond.png \
	    --screenshot-at 39.5=$(BUILD)/demo-finale.png --screenshot $(BUILD)/demo-menu.png; \
	fi

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

sanitize: deps
	bash scripts/sanitize $(BUILD)-asan $(JOBS)

bench: build
	$(BUILD)/wispwood_bench

clean:
	rm -rf $(BUILD)
