#pragma once
// Picture files made through the libraries for the tests: JPEG of given
// samples, and a palette PNG (a kind the converter refuses).
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace zolvatex::testfixtures {

// A JPEG of the given samples; stored is the colour space of the file
// (JCS_CMYK stores four components as given). The library writes the Adobe
// marker for CMYK and YCCK files unless adobeMarker is false.
inline std::string EncodeJpeg(int32_t w, int32_t h, int32_t components, J_COLOR_SPACE in, J_COLOR_SPACE stored,
                              const std::function<uint8_t(int32_t, int32_t, int32_t)> &sample,
                              bool progressive = false, bool adobeMarker = true) {
  jpeg_compress_struct c;
  jpeg_error_mgr e;
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  unsigned char *buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = JDIMENSION(w);
  c.image_height = JDIMENSION(h);
  c.input_components = components;
  c.in_color_space = in;
  jpeg_set_defaults(&c);
  jpeg_set_colorspace(&c, stored);
  jpeg_set_quality(&c, 95, TRUE);
  if (progressive) jpeg_simple_progression(&c);
  if (!adobeMarker) c.write_Adobe_marker = FALSE;
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row(size_t(w) * components);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x)
      for (int32_t k = 0; k < components; ++k) row[size_t(x) * components + k] = sample(x, y, k);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  std::string out(reinterpret_cast<char *>(buffer), size);
  jpeg_destroy_compress(&c);
  std::free(buffer);
  return out;
}

// A grey or RGB PNG of the given packed rows (depth bits per sample), with
// a transparency key when key is not empty (one 16-bit value for grey, three
// for RGB).
inline std::string EncodeKeyedPng(int32_t w, int32_t depth, int32_t colourType,
                                  const std::vector<std::vector<uint8_t>> &rows,
                                  const std::vector<uint16_t> &key) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t size) {
        static_cast<std::string *>(png_get_io_ptr(p))->append(reinterpret_cast<const char *>(data), size);
      },
      nullptr);
  png_set_IHDR(png, info, png_uint_32(w), png_uint_32(rows.size()), depth, colourType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!key.empty()) {
    png_color_16 colour{};
    if (colourType == PNG_COLOR_TYPE_GRAY) colour.gray = key[0];
    else colour.red = key[0], colour.green = key[1], colour.blue = key[2];
    png_set_tRNS(png, info, nullptr, 0, &colour);
  }
  png_write_info(png, info);
  for (const std::vector<uint8_t> &row : rows) png_write_row(png, row.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// A 4 x 4 palette PNG of two colours.
inline std::string EncodePalettePng() {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t size) {
        static_cast<std::string *>(png_get_io_ptr(p))->append(reinterpret_cast<const char *>(data), size);
      },
      nullptr);
  png_set_IHDR(png, info, 4, 4, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_color colours[2] = {{200, 10, 10}, {10, 10, 200}};
  png_set_PLTE(png, info, colours, 2);
  png_write_info(png, info);
  for (int y = 0; y < 4; ++y) {
    png_byte row[4] = {0, 1, png_byte(y & 1), 0};
    png_write_row(png, row);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

} // namespace zolvatex::testfixtures
