# Two entry points: `make run` starts the demo, `make test` builds and passes the tests.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps build run test install bench fuzz sanitize clean
PREFIX ?= /usr/local

deps:
	bash scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ -n "$$DISPLAY" ]; then \
	  $(BUILD)/wispwood --content content; \
	else \
	  echo "No DISPLAY: headless from a fresh data folder, menu -> story -> menu, then menu -> memory games -> menu (pictures in $(BUILD)/demo-*.png)"; \
	  data=$$(mktemp -d); \
	  $(BUILD)/wispwood --content content --data-dir $$data --headless --seconds 26 --input content/input/menu_story.json \
	    --screenshot-at 2.4=$(BUILD)/demo-1-menu.png --screenshot-at 9.5=$(BUILD)/demo-2-story.png \
	    --screenshot $(BUILD)/demo-3-back-at-the-menu.png && \
	  $(BUILD)/wispwood --content content --data-dir $$data --headless --seconds 54 --input content/input/menu_memory.json \
	    --screenshot-at 8.3=$(BUILD)/demo-4-memory.png --screenshot-at 21=$(BUILD)/demo-5-night-memory.png \
	    --screenshot-at 36=$(BUILD)/demo-6-memory-4x3.png --screenshot $(BUILD)/demo-7-back-at-the-menu.png; \
	  status=$$?; rm -rf $$data; exit $$status; \
	fi

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# PREFIX (default /usr/local) and DESTDIR as usual: make install PREFIX=/usr DESTDIR=/tmp/pkg
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix $(PREFIX)

sanitize: deps
	bash scripts/sanitize $(BUILD)-asan $(JOBS)

bench: build
	$(BUILD)/wispwood_bench

# libFuzzer targets built with clang in their own folder; each runs FUZZ_SECONDS.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 30
# clang 14 cannot emit the function-type check in coroutines next to the fuzzer coverage.
FUZZ_FLAGS = -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function -fno-sanitize-recover=undefined \
  -fno-omit-frame-pointer
fuzz: deps
	bash tests/fuzz/install-tools
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  $(if $(shell command -v ccache),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache) \
	  -DCMAKE_CXX_FLAGS="$(FUZZ_FLAGS)" -DWISPWOOD_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_content fuzz_save fuzz_input
	bash tests/fuzz/run $(FUZZ_BUILD) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD)
