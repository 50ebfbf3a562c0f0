"""The package's build backend (pyproject.toml): setuptools' own, taken from the interpreter
that builds, so that a machine without access to PyPI can build with Debian's setuptools and
wheel. pip's default build isolation hides that interpreter's packages and would download
setuptools; here it meets this message instead, which says what to type."""

try:
    from setuptools import build_meta as _setuptools
except ImportError:  # pip's isolated build environment, or no setuptools at all
    _setuptools = None

HOW_TO_BUILD = """bandcore builds with the setuptools, wheel, CMake, pybind11 and compiler of this machine
(Debian: python3-setuptools python3-wheel cmake g++ pybind11-dev libfftw3-dev libboost-dev nlohmann-json3-dev),
and pip's build isolation hides them. From a venv made with --system-site-packages:

    pip install --no-build-isolation ./python                    # install from the checkout
    pip wheel --no-build-isolation --no-deps -w dist ./python    # or make a wheel

(bash scripts/package.sh makes the wheel, the Debian packages and the R source package.)"""


def _backend():
    if _setuptools is None:
        raise SystemExit("\n" + HOW_TO_BUILD + "\n")
    return _setuptools


def get_requires_for_build_wheel(config_settings=None):
    return _backend().get_requires_for_build_wheel(config_settings)


def get_requires_for_build_sdist(config_settings=None):
    return _backend().get_requires_for_build_sdist(config_settings)


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    return _backend().prepare_metadata_for_build_wheel(metadata_directory, config_settings)


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    return _backend().build_wheel(wheel_directory, config_settings, metadata_directory)


def build_sdist(sdist_directory, config_settings=None):
    return _backend().build_sdist(sdist_directory, config_settings)
