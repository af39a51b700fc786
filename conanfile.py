# The Conan 2 recipe of the library: `conan create .` builds the shared
# library alone from the files below and packages it with its header.
import os
import re

from conan import ConanFile
from conan.errors import ConanException
from conan.tools.cmake import CMake, CMakeDeps, CMakeToolchain, cmake_layout
from conan.tools.files import copy, load


class TessoraConan(ConanFile):
    name = "tessora"
    description = "Base32 and Base64 conversions (RFC 4648) behind four C functions"
    license = "MIT"
    package_type = "shared-library"
    settings = "os", "arch", "compiler", "build_type"
    # What the library's build reads, and nothing of the tests, examples,
    # benchmarks or packaging, which the build then leaves out.
    exports_sources = (
        "CMakeLists.txt",
        "LICENSE",
        "cmake/WindowsLibrary.cmake",
        "cmake/Reproducible.cmake",
        "cmake/Hardening.cmake",
        "common/*",
        "base32/*",
        "base64/*",
        "interface/*",
    )

    def set_version(self):
        # The one version of the project is the one its CMake project() has.
        text = load(self, os.path.join(self.recipe_folder, "CMakeLists.txt"))
        match = re.search(r"project\(\s*Tessora\s+VERSION\s+([0-9]+\.[0-9]+\.[0-9]+)", text)
        if not match:
            raise ConanException("no project(Tessora VERSION x.y.z) in CMakeLists.txt")
        self.version = match.group(1)

    def configure(self):
        # Four C functions: the C++ runtime the library uses is its own business.
        self.settings.rm_safe("compiler.cppstd")
        self.settings.rm_safe("compiler.libcxx")

    def layout(self):
        cmake_layout(self)

    def generate(self):
        toolchain = CMakeToolchain(self)
        # The recipe packages the files itself; the project's own install
        # rules also ship host modules and packaging files it does not export.
        toolchain.cache_variables["TESSORA_INSTALL"] = False
        for part in ("TESTS", "EXAMPLES", "BENCHMARKS", "FUZZERS"):
            toolchain.cache_variables["TESSORA_BUILD_" + part] = False
        toolchain.generate()
        CMakeDeps(self).generate()

    def build(self):
        cmake = CMake(self)
        cmake.configure()
        cmake.build()

    def package(self):
        copy(self, "LICENSE", self.source_folder, os.path.join(self.package_folder, "licenses"))
        copy(self, "tessora.h", os.path.join(self.source_folder, "interface"),
             os.path.join(self.package_folder, "include"))
        # The top-level build puts the library, and on Windows the import
        # library made for callers, in bin/ (the one ld writes beside the
        # DLL is elsewhere: see cmake/WindowsLibrary.cmake).
        built = os.path.join(self.build_folder, "bin")
        if self.settings.os == "Windows":
            copy(self, "Tessora.dll", built, os.path.join(self.package_folder, "bin"))
            copy(self, "libTessora.dll.a", built, os.path.join(self.package_folder, "lib"))
        else:
            # The versioned file with its SONAME and link-name links.
            copy(self, "libtessora.so*", built, os.path.join(self.package_folder, "lib"))

    def package_info(self):
        self.cpp_info.libs = ["Tessora" if self.settings.os == "Windows" else "tessora"]
        self.cpp_info.set_property("cmake_file_name", "Tessora")
        self.cpp_info.set_property("cmake_target_name", "Tessora::tessora")
        self.cpp_info.set_property("pkg_config_name", "tessora")
