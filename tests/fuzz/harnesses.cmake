# The fuzz harnesses, one line each: name (the source is fuzz_<name>.cpp), the game
# libraries it links, and the patterns of generated content files (below the
# runnable tree's resources/) that seed its corpus. Hand-made seeds go in
# corpus/<name>/, inputs that once failed in reproducers/<name>/.
#              name           libraries                 seeds from the generated content
ks_fuzz_harness(gif           LIBS ks_image             SEEDS "*.gif")
ks_fuzz_harness(jpeg          LIBS ks_image             SEEDS "*.jpg")
ks_fuzz_harness(model3ds      LIBS ks_engine3d          SEEDS "*.3ds" "*.3DS")
ks_fuzz_harness(wav           LIBS ks_sound             SEEDS "*.wav")
ks_fuzz_harness(mod           LIBS ks_sound             SEEDS "*.mod")
ks_fuzz_harness(template      LIBS ks_data              SEEDS "*.properties" "*.txt")
ks_fuzz_harness(zip           LIBS ks_data              SEEDS "*.zip")
ks_fuzz_harness(command_line  LIBS ks_shell)
ks_fuzz_harness(input_script  LIBS ks_platform)
ks_fuzz_harness(link_request  LIBS ks_platform)
ks_fuzz_harness(ghost         LIBS ks_race ks_shell)
