# The two commands that matter: `make run` (build the kit, start the
# installer under Wine) and `make test` (set up, build, run every test).
BUILD ?= $(CURDIR)/build

.PHONY: all setup build programs test run kit release screenshots bench hostile update-zip update-keys verify-update clean

# Without KIT_UPDATE_PUBLIC_KEY the build pins a development key pair made
# under $(BUILD); only these targets lay out a kit with it.
run screenshots bench: export KIT_UPDATE_DEV_KEYS = 1

# These need the test programs: a build folder where KIT_BUILD_TESTS=OFF was
# given once gets them back (unless it is given again on the command line).
test hostile screenshots bench: export KIT_BUILD_TESTS = ON

all: build

setup:
	bash scripts/setup.sh

build: setup
	bash scripts/build.sh $(BUILD)

# Two tests at a time; those that share Wine's machine take turns (tests/CMakeLists.txt).
test: build
	bash scripts/run-tests.sh $(BUILD) -LE hostile -j2

# What ships, and what make run needs to start it under Wine: no test
# program is built for these.
PROGRAMS = kit setup session_keeper

programs: setup
	KIT_BUILD_TARGETS="$(PROGRAMS)" bash scripts/build.sh $(BUILD)

# The kit in dist/kit through the build's install rules, its programs
# stripped; a missing part fails.
kit: programs
	bash scripts/make-kit.sh $(BUILD)

# The one file to publish, dist/Morvane-Setup.exe: the setup program with
# the kit appended; signed with SIGN_CERT=<pem or pfx> [SIGN_KEY=<pem>]
# [SIGN_PASSWORD=...] [SIGN_TIMESTAMP=<url>] (README, "Shipping your build").
release: kit
	bash scripts/make-release.sh $(BUILD) dist/kit dist/Morvane-Setup.exe

run: kit
	bash scripts/run-installer.sh $(BUILD)

screenshots: build kit
	bash scripts/screenshots.sh $(BUILD)

bench: build kit
	bash benchmarks/run.sh $(BUILD)

hostile: build
	bash scripts/run-tests.sh $(BUILD) -L hostile

# Publishing an update (README, "Publishing a signed update"):
#   make update-zip PRODUCT=<product folder> RELEASE=<N> [OUT=<file>] [KEY=<private key PEM>] [WITH_CONFIG=1]
#   make verify-update PACKAGE=<update.zip> PUBLIC_KEY=<public key PEM> [INSTALLED_RELEASE=<N>]
update-zip:
	python3 scripts/make-update-zip.py "$(PRODUCT)" "$(or $(OUT),dist/update.zip)" \
	  --release "$(RELEASE)" $(if $(KEY),--key "$(KEY)") $(if $(filter 1,$(WITH_CONFIG)),--with-config)

verify-update:
	python3 scripts/verify-update.py "$(PACKAGE)" "$(PUBLIC_KEY)" \
	  $(if $(INSTALLED_RELEASE),--installed-release "$(INSTALLED_RELEASE)")

# The vendor's signing key pair, kept outside the repository:
#   make update-keys [KEYS=<folder>]
update-keys:
	python3 scripts/make-update-keys.py "$(or $(KEYS),$(HOME)/morvane-update-keys)"

clean:
	rm -rf $(BUILD) dist
