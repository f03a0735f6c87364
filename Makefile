# Two entry points: `make run` starts the demo, `make test` builds and passes the tests.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps build run test bench fuzz sanitize clean

deps:
	bash scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ -n "$$DISPLAY" ]; then \
	  $(BUILD)/wispwood --content content; \
	else \
	  echo "No DISPLAY: the menu, then the demo story played headless with its input script (pictures in $(BUILD)/demo-*.png)"; \
	  $(BUILD)/wispwood --content content --headless --seconds 4 --screenshot $(BUILD)/demo-menu.png; \
	  pack=$$(mktemp -d); cp -r content/. $$pack; \
	  sed -i 's/"firstSceneToLoad": "MainMenu"/"firstSceneToLoad": "MoonGarden"/' $$pack/scenes/Boot.json; \
	  $(BUILD)/wispwood --content $$pack --headless --seconds 45 --input content/input/moon_garden.json \
	    --screenshot-at 3=$(BUILD)/demo-title.png --screenshot-at 9.5=$(BUILD)/demo-pond.png \
	    --screenshot-at 39.5=$(BUILD)/demo-finale.png --screenshot $(BUILD)/demo-back-home.png; \
	  rm -rf $$pack; \
	fi

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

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
