# Places the delivered state into the program's folder without overwriting what is there.
file(MAKE_DIRECTORY "${DEST}/1" "${DEST}/2" "${DEST}/3")
if(NOT EXISTS "${DEST}/mingzi.txt")
    file(COPY "${SRC}/mingzi.txt" DESTINATION "${DEST}")
endif()
