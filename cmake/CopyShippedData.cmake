# Copies the data files the native build made into the Windows dist tree.
# Run as: cmake -DSOURCE=<dir> -DDESTINATION=<dir> -P CopyShippedData.cmake
if(NOT IS_DIRECTORY "${SOURCE}")
  message(STATUS "No shipped data in ${SOURCE} yet: build the native preset first")
  return()
endif()
file(COPY "${SOURCE}/" DESTINATION "${DESTINATION}")
