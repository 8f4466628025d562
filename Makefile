# Kachelwerk: `make run` builds and starts the game, `make test` runs every test.
# Both install the Debian packages the engine needs when they are missing.

BUILD ?= build
BUILD_ASAN ?= build-asan
BUILD_FUZZ ?= build-fuzz
BUILD_TSAN ?= build-tsan
FUZZ_SECONDS ?= 600
FUZZ_TARGETS = fuzz_kinds_file fuzz_map_file fuzz_bmp fuzz_sim_script fuzz_whole_frame fuzz_kinds_text fuzz_journal \
               fuzz_save_file
SOAK_FRAMES ?= 200000
WINDOW_SECONDS ?= 8
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PACKAGES = g++ cmake make pkg-config libsdl2-dev libsdl2-ttf-dev libfontconfig-dev libx11-dev libxext-dev fonts-liberation nlohmann-json3-dev libtomlplusplus-dev \
           libfreetype-dev libharfbuzz-dev googletest libgtest-dev libbenchmark-dev xvfb xdotool x11-utils clang libclang-rt-14-dev

.PHONY: run edit reset-pack test test-steps deps build bench bench-scale bench-window fuzz soak tsan clean

WEB ?= $(BUILD)/web
WEB_PORT ?= 8080
# The browser build: Debian's emscripten (its JavaScript optimiser needs
# Debian's acorn, found through NODE_PATH since the machine's node may be
# another), Chromium for the browser tests.
WEB_PACKAGES = emscripten node-acorn chromium
WEB_ENV = NODE_PATH=/usr/share/nodejs
.PHONY: web web-deps serve-web test-web web-figures

deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  if [ "$$(id -u)" = 0 ]; then SUDO=""; \
	  elif command -v sudo >/dev/null 2>&1; then SUDO="sudo"; \
	  else echo "Missing packages:$$missing. Install them as root (apt-get install$$missing)." >&2; exit 1; fi; \
	  $$SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq $$missing \
	    || { echo "Could not install:$$missing" >&2; exit 1; }; \
	fi

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

# The game, the editor, the runner (and the pack tool) under PREFIX: programs
# and pack in lib/kachelwerk, links in bin, desktop entry, icon, man pages.
# DESTDIR is honoured as well.
PREFIX ?= /usr/local
.PHONY: install package
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# A Debian package, kachelwerk_VERSION_ARCH.deb, in this folder.
package: build
	cd $(BUILD) && cpack -G DEB -B package
	cp $(BUILD)/package/kachelwerk_*.deb .
	@ls kachelwerk_*.deb

run: build
	cd $(BUILD)/bin && ./kachelwerk

edit: build
	cd $(BUILD)/bin && ./kachelwerk-edit

# The build keeps pack files changed by hand; this writes the default pack
# again over them.
reset-pack: build
	cmake --build $(BUILD) --target reset_data_pack

test: deps
	@bash tests/summarise_run.sh $(BUILD)/test-run.log $(BUILD_FUZZ) -- $(MAKE) --no-print-directory test-steps

# The steps of make test, the build first; make test ends on one line that
# counts the tests of all of them ("N passed, M failed"), with the time of
# the whole run, and keeps their exit status. Under the sanitizers the soak
# and the sessions played on every thread count run shorter than in the plain
# build, so that two processors finish each within ctest's time limit.
test-steps: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory test-web
	CC=clang CXX=clang++ cmake -S . -B $(BUILD_ASAN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKW_SANITIZE=ON -DKW_BENCH=OFF
	cmake --build $(BUILD_ASAN) -j $(JOBS)
	cd $(BUILD_ASAN) && ASAN_OPTIONS=detect_leaks=1 KW_SOAK_FRAMES=1000 KW_SESSION_FRAMES=600 ctest --output-on-failure -j $(JOBS) -E '^e2e\.'
	$(MAKE) --no-print-directory tsan
	$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=30

web-deps:
	@$(MAKE) --no-print-directory deps PACKAGES="$(WEB_PACKAGES)"

# build/web: the page, the program (.js, .wasm) and its data (the default
# pack and the glyph atlas, both made by the desktop build).
web: build web-deps
	$(WEB_ENV) emcmake cmake -S . -B $(BUILD)/web-cmake -DCMAKE_BUILD_TYPE=Release -DKW_NATIVE_BIN=$(abspath $(BUILD))/bin
	$(WEB_ENV) cmake --build $(BUILD)/web-cmake -j $(JOBS) --target kachelwerk_web
	rm -rf $(WEB) && mkdir -p $(WEB)
	cp web/index.html web/page.js $(addprefix $(BUILD)/web-cmake/bin/kachelwerk_web.,js wasm data) $(WEB)/

serve-web: web
	node web/serve.mjs $(WEB) $(WEB_PORT)

# The page in headless Chromium against the headless runner's screens.
test-web: web
	cd tests/web && npm ci --prefer-offline --no-audit --no-fund
	node tests/web/run.mjs $(WEB) $(BUILD)/bin/kachelwerk-sim

# Download size, start-up time and frame rates of the page on two processors.
web-figures: web
	cd tests/web && npm ci --prefer-offline --no-audit --no-fund
	taskset -c 0,1 node tests/web/figures.mjs $(WEB)

# Each fuzz target runs FUZZ_SECONDS from its committed seed corpus (in a
# scratch copy, so new inputs stay out of the tree); findings end the run.
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(BUILD_FUZZ) -DKW_FUZZ=ON -DKW_TESTS=OFF -DKW_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_FUZZ) -j $(JOBS) --target $(FUZZ_TARGETS)
	@pids=""; for t in $(FUZZ_TARGETS); do \
	  rm -rf $(BUILD_FUZZ)/corpus/$$t && mkdir -p $(BUILD_FUZZ)/corpus/$$t $(BUILD_FUZZ)/findings/$$t && \
	  cp fuzz/corpus/$$t/* $(BUILD_FUZZ)/corpus/$$t/ && \
	  ( cd $(BUILD_FUZZ)/findings/$$t && ../../bin/$$t -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=1024 \
	      -max_len=65536 -print_final_stats=1 ../../corpus/$$t > ../../fuzz-$$t.log 2>&1 ) & pids="$$pids $$!"; \
	done; status=0; for p in $$pids; do wait $$p || status=1; done; \
	for t in $(FUZZ_TARGETS); do echo "$$t: $$(grep -E 'stat::number_of_executed_units|cov:' $(BUILD_FUZZ)/fuzz-$$t.log | tail -2 | tr '\n' ' ')"; done; \
	if [ $$status != 0 ]; then echo "A fuzz target found a fault: see $(BUILD_FUZZ)/fuzz-*.log and $(BUILD_FUZZ)/findings/" >&2; exit 1; fi

# The threaded tests under ThreadSanitizer (clang): the crew of worker
# threads, the path search's journeys and whole sessions with 1, 2, 4 and 8
# threads, the soak and the banded map loads; the first report ends the run.
TSAN_TESTS ?= Workers.*:PathJourneys.*:PathBudget.*:SessionThreads.*:ObjectPassThreads.*:Soak.*:WorldMapFile.Big*:WorldMapFile.Banded*
tsan: deps
	CC=clang CXX=clang++ cmake -S . -B $(BUILD_TSAN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKW_TSAN=ON -DKW_BENCH=OFF
	cmake --build $(BUILD_TSAN) -j $(JOBS) --target kw_tests
	TSAN_OPTIONS=halt_on_error=1 KW_SOAK_FRAMES=1000 KW_SESSION_FRAMES=300 $(BUILD_TSAN)/bin/kw_tests --gtest_filter='$(TSAN_TESTS)'

soak: build
	KW_SOAK_FRAMES=$(SOAK_FRAMES) $(BUILD)/bin/kw_tests --gtest_filter='Soak.*'

bench: build
	$(BUILD)/bin/kw_bench

# The scenes at scale (bench/scale_bench.cpp) pinned to BENCH_CPUS, each
# stopped after SCALE_SECONDS of frames; the JSON output and the README's
# tables made from it (bench/scale_tables.py) go to the build folder.
BENCH_CPUS ?= 0,1
SCALE_SECONDS ?= 30
SCALE_FILTER ?= ^Scale/
bench-scale: build
	KW_SCALE_SECONDS=$(SCALE_SECONDS) taskset -c $(BENCH_CPUS) $(BUILD)/bin/kw_bench --benchmark_filter='$(SCALE_FILTER)' \
	  --benchmark_out=$(BUILD)/scale_bench.json --benchmark_out_format=json
	python3 bench/scale_tables.py $(BUILD)/scale_bench.json > $(BUILD)/scale_tables.md
	@echo "Tables: $(BUILD)/scale_tables.md"

# The real window under Xvfb on two processors: present time, unpaced frame
# rate and paced processor use at 1920 x 1080 and 3840 x 2160.
bench-window: build
	bash bench/window_bench.sh $(BUILD)/bin $(WINDOW_SECONDS)

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_FUZZ) $(BUILD_TSAN) tests/web/node_modules
