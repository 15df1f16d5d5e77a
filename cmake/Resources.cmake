# Build steps that turn files into the installer's resources: containers,
# signed product images, and the list of resources linked into Installer.exe.

# norvale_pack_container(<output> <input> [extra dependencies...])
# Packs <input> into an "amzl" container with tools/amzlpack.
function(norvale_pack_container out in)
  add_custom_command(OUTPUT ${out}
    COMMAND ${NORVALE_AMZLPACK} ${in} ${out}
    DEPENDS ${in} host_tools ${NORVALE_AMZLPACK} ${ARGN}
    COMMENT "Packing ${in}")
endfunction()

# norvale_installer_resource(<type> <id> <file>)
# One line per resource of Installer.exe; the file may be generated in the
# same directory (src/resources).
function(norvale_installer_resource type id file)
  set_property(GLOBAL APPEND PROPERTY NORVALE_INSTALLER_RESOURCE_LINES "${id} ${type} \"${file}\"")
  set_property(GLOBAL APPEND PROPERTY NORVALE_INSTALLER_RESOURCE_FILES "${file}")
endfunction()
