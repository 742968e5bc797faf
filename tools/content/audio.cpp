#include "audio.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace gf {

double midi_hz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

double adsr(double t, double len, double a, double d, double s, double r) {
    if (t < 0) return 0;
    double v;
    if (t < a) v = t / a;
    else if (t < a + d) v = 1.0 - (1.0 - s) * (t - a) / d;
    else v = s;
    if (t > len) {
        // Release from the level reached at the end of the note.
        double at_end = len < a ? len / a : len < a + d ? 1.0 - (1.0 - s) * (len - a) / d : s;
        double k = (t - len) / r;
        v = k >= 1.0 ? 0.0 : at_end * (1.0 - k) * (1.0 - k);
    }
    return v;
}

static FILE* open_out(const std::string& path) {
    std::filesystem::path p = std::filesystem::u8path(path);
    std::error_code ec;
    std::filesystem::create_directories(p.parent_path(), ec);
    return std::fopen(p.c_str(), "wb");
}

static void put16(std::vector<uint8_t>& b, uint32_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); }
static void put32(std::vector<uint8_t>& b, uint32_t v) { put16(b, v & 0xFFFF); put16(b, v >> 16); }

bool write_wav(const std::string& path, const std::vector<float>& mono, int rate) {
    std::vector<uint8_t> b;
    uint32_t data = uint32_t(mono.size() * 2);
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    put32(b, 36 + data);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(b, 16);
    put16(b, 1);                 // PCM
    put16(b, 1);                 // mono
    put32(b, uint32_t(rate));
    put32(b, uint32_t(rate * 2));
    put16(b, 2);
    put16(b, 16);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    put32(b, data);
    for (float f : mono) {
        double v = std::clamp(double(f), -1.0, 1.0);
        put16(b, uint16_t(int16_t(std::lround(v * 32767.0))));
    }
    FILE* f = open_out(path);
    if (!f) return false;
    bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    return (std::fclose(f) == 0) && ok;
}

bool write_ogg(const std::string& path, const Stereo& buf, double quality, int serial) {
    FILE* f = open_out(path);
    if (!f) return false;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 2, buf.rate, float(quality)) != 0) {
        vorbis_info_clear(&vi);
        std::fclose(f);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "TITLE", "Glimmerfray");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, serial);
    ogg_packet hdr, hdr_comm, hdr_code;
    vorbis_analysis_headerout(&vd, &vc, &hdr, &hdr_comm, &hdr_code);
    ogg_stream_packetin(&os, &hdr);
    ogg_stream_packetin(&os, &hdr_comm);
    ogg_stream_packetin(&os, &hdr_code);
    ogg_page og;
    ogg_packet op;
    bool ok = true;
    auto write_page = [&](const ogg_page& pg) {
        ok &= std::fwrite(pg.header, 1, size_t(pg.header_len), f) == size_t(pg.header_len);
        ok &= std::fwrite(pg.body, 1, size_t(pg.body_len), f) == size_t(pg.body_len);
    };
    while (ogg_stream_flush(&os, &og) != 0) write_page(og);

    const size_t chunk = 4096;
    size_t n = buf.frames(), pos = 0;
    bool eos = false;
    while (!eos) {
        size_t todo = std::min(chunk, n - pos);
        if (todo == 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** in = vorbis_analysis_buffer(&vd, int(todo));
            for (size_t i = 0; i < todo; ++i) {
                in[0][i] = std::clamp(buf.s[2 * (pos + i)], -1.0f, 1.0f);
                in[1][i] = std::clamp(buf.s[2 * (pos + i) + 1], -1.0f, 1.0f);
            }
            vorbis_analysis_wrote(&vd, int(todo));
            pos += todo;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (!eos && ogg_stream_pageout(&os, &og) != 0) {
                    write_page(og);
                    if (ogg_page_eos(&og)) eos = true;
                }
            }
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return (std::fclose(f) == 0) && ok;
}

}  // namespace gf
