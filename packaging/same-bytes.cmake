# Run by cpack before it packs the files it laid out for a package
# (CPACK_PRE_BUILD_SCRIPTS, with no package yet) and once it has made the
# package (CPACK_POST_BUILD_SCRIPTS, CPACK_PACKAGE_FILES naming it), so
# that a package's bytes are those of its files alone, whoever builds it.
#
# Before: every file and folder laid out gets the mode the install gave
# it with no write bit for the group or others and read (and search, for
# a folder or a program) for all, whatever the builder's umask; install()
# makes folders through the umask, so 027 made them 0750 and 002 0775.
#
# After: a tarball or a zip is made again from those files. cpack's own
# list the files in the order the file system hands them over and name
# the builder as their owner (the zip its time zone too); these list them
# sorted by name, owned by root, each dated as the build is
# (CPACK_ORVANTA_SOURCE_DATE_EPOCH). cpack's Debian package holds its
# files so, but gives the three members of its outer archive the modes of
# the files it wrote for them, which the umask gave: each is set to
# 100644, as dpkg-deb writes it.
set(epoch ${CPACK_ORVANTA_SOURCE_DATE_EPOCH})

# Each member of the ar archive `deb` with the mode 100644. A member's
# 60-byte header holds its mode at 40 (8 bytes) and its size at 48 (10
# bytes); the member follows, padded to an even length.
function(orvanta_deb_members_mode deb)
  set(mode ${CPACK_TOPLEVEL_DIRECTORY}/member-mode)
  file(WRITE ${mode} "100644  ")
  file(SIZE ${deb} end)
  set(at 8)
  while(at LESS end)
    file(READ ${deb} header OFFSET ${at} LIMIT 60)
    string(SUBSTRING "${header}" 48 10 size)
    string(STRIP "${size}" size)
    math(EXPR mode_at "${at} + 40")
    execute_process(COMMAND dd of=${deb} bs=1 seek=${mode_at} conv=notrunc status=none
                    INPUT_FILE ${mode} COMMAND_ERROR_IS_FATAL ANY)
    math(EXPR at "${at} + 60 + ${size} + ${size} % 2")
  endwhile()
endfunction()

# `package` made again of the files under `base` that `entries` (a file
# of names, one a line, relative to `base`) lists, in that order.
function(orvanta_archive_again package base entries)
  file(REMOVE ${package})
  if(package MATCHES "\\.tar\\.gz$")
    execute_process(
      COMMAND tar --create --file=- --format=gnu --no-recursion --directory=${base} --files-from=${entries}
              --owner=root:0 --group=root:0 --mtime=@${epoch}
      COMMAND gzip -9 --no-name
      OUTPUT_FILE ${package} RESULT_VARIABLE failed)
  else()
    find_program(ZIP_PROGRAM zip)
    if(NOT ZIP_PROGRAM)
      message(FATAL_ERROR "zip is not installed, which makes ${package} (.ci/install-deps installs it)")
    endif()
    # A zip holds each file's local time: here that is UTC. Without extra
    # fields, it holds no owner and no other time.
    execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC0 ${ZIP_PROGRAM} -X -9 -q -@ ${package}
                    WORKING_DIRECTORY ${base} INPUT_FILE ${entries} RESULT_VARIABLE failed)
  endif()
  if(failed)
    message(FATAL_ERROR "${package} could not be made again: ${failed}")
  endif()
endfunction()

if(NOT CPACK_PACKAGE_FILES)
  execute_process(COMMAND chmod -R u+w,go-w,a+rX ${CPACK_TEMPORARY_DIRECTORY} COMMAND_ERROR_IS_FATAL ANY)
  return()
endif()
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.deb$")
    orvanta_deb_members_mode(${package})
    continue()
  elseif(NOT package MATCHES "\\.(tar\\.gz|zip)$")
    continue()
  endif()
  # The archive's top folder, or its files alone where cpack leaves it out.
  set(base ${CPACK_TEMPORARY_DIRECTORY})
  file(GLOB_RECURSE names LIST_DIRECTORIES true RELATIVE ${base} ${base}/*)
  if(NOT DEFINED CPACK_INCLUDE_TOPLEVEL_DIRECTORY OR CPACK_INCLUDE_TOPLEVEL_DIRECTORY)
    get_filename_component(top ${base} NAME)
    get_filename_component(base ${base} DIRECTORY)
    list(TRANSFORM names PREPEND ${top}/)
    list(APPEND names ${top})
  endif()
  list(SORT names)
  set(paths)
  foreach(name IN LISTS names)
    list(APPEND paths ${base}/${name})
  endforeach()
  execute_process(COMMAND touch --no-dereference --date=@${epoch} ${paths} COMMAND_ERROR_IS_FATAL ANY)
  list(JOIN names "\n" listed)
  set(entries ${CPACK_TOPLEVEL_DIRECTORY}/entries.txt)
  file(WRITE ${entries} "${listed}\n")
  orvanta_archive_again(${package} ${base} ${entries})
endforeach()
