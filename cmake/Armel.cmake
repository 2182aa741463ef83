# Toolchain for the armel figures: ARMv5TE, soft float (the handheld's processor class)
# through Debian's arm-linux-gnueabi cross compiler. The C and C++ libraries come with the
# compiler; zlib, minizip, libjpeg and FreeType from KS_ARM_SYSROOT, a folder of unpacked
# armel packages (tools/arm-sysroot.sh). Programs run under `qemu-arm -L /usr/arm-linux-gnueabi`
# and find the sysroot's libraries through their build RPATH.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabi-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabi-g++)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabi)

if(NOT KS_ARM_SYSROOT)
  set(KS_ARM_SYSROOT $ENV{KS_ARM_SYSROOT})
endif()
if(NOT KS_ARM_SYSROOT)
  message(FATAL_ERROR "KS_ARM_SYSROOT must name the armel sysroot (tools/arm-sysroot.sh makes it)")
endif()
# try_compile projects read this file again; they get the folder through the environment.
set(ENV{KS_ARM_SYSROOT} ${KS_ARM_SYSROOT})

set(ks_arm_libs ${KS_ARM_SYSROOT}/usr/lib/arm-linux-gnueabi ${KS_ARM_SYSROOT}/lib/arm-linux-gnueabi)
# -Wno-psabi: notes that GCC 7.1 changed how some arguments pass; every object here is
# built by this one compiler, so they are noise.
set(ks_arm_flags "-march=armv5te -mtune=arm926ej-s -mfloat-abi=soft -Wno-psabi -isystem ${KS_ARM_SYSROOT}/usr/include/arm-linux-gnueabi")
set(CMAKE_C_FLAGS_INIT "${ks_arm_flags}")
set(CMAKE_CXX_FLAGS_INIT "${ks_arm_flags}")
# FreeType's own dependencies (PNG, Brotli, bzip2) are found through these at link time.
list(JOIN ks_arm_libs ":" ks_arm_link_path)
# DT_RPATH rather than RUNPATH: it also serves the libraries FreeType itself needs.
# libgcc's helpers (soft float, 64-bit division) linked in, as a handheld program has
# them: called directly, not through the PLT, and named in the benchmark's profile.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,-rpath-link,${ks_arm_link_path} -Wl,--disable-new-dtags -static-libgcc")
set(CMAKE_BUILD_RPATH ${ks_arm_libs})
# ARMv5 has no 64-bit atomic instructions: std::atomic<uint64_t> calls libatomic.
set(CMAKE_C_STANDARD_LIBRARIES_INIT "-latomic")
set(CMAKE_CXX_STANDARD_LIBRARIES_INIT "-latomic")

set(CMAKE_FIND_ROOT_PATH ${KS_ARM_SYSROOT} /usr/arm-linux-gnueabi)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads only the sysroot's .pc files and prefixes their paths with it.
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${KS_ARM_SYSROOT})
set(ENV{PKG_CONFIG_LIBDIR} "${KS_ARM_SYSROOT}/usr/lib/arm-linux-gnueabi/pkgconfig:${KS_ARM_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
