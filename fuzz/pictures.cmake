# Picture file readers (TGA, PNG, DDS, JPEG) over hostile input; seeds are
# small pictures made by our writers and by common tools from our own sources.
foreach(format tga png dds jpg)
  ct_fuzz(picture_read_${format} SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/pictureReadFuzz.cpp DEPS ZolvatexCore
          DEFINES "PICTURE_EXTENSION=\".${format}\"")
endforeach()
