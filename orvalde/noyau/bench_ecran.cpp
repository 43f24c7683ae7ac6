// Frames per second of the tile encoders and of DecoderEcran on whole 1920 x 1080 screens
// (510 tiles, split into records that fit the record limit), per encoding, beside libjpeg-turbo
// at the same quality and subsampling and zlib at levels 1 and 6 on the same frame, in the same
// run: on a shared machine only the ratios count. The decoder reads what the encoders wrote.
// With --tsv the table goes out for ./quilor bench, which sets the 32-bit build's beside it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The references are linked where the build finds them (the Linux benchmark build); elsewhere,
// as in the Windows trees, the codecs' own figures stand alone.
#ifdef ECRAN_REFERENCES
// jpeglib.h needs stdio.h and stddef.h before it.
#include <jpeglib.h>
#include <zlib.h>
#endif

#include "autotest_codecs.h"
#include "bench_table.h"
#include "ecran.h"
#include "ecran_banc.h"

namespace {

template <class F>
double ImagesParSeconde(F une)
{
    int images = 0;
    auto debut = std::chrono::steady_clock::now();
    double secondes = 0;
    while (secondes < 1.0) {
        if (!une()) return -1;
        images++;
        secondes = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
    }
    return images / secondes;
}

struct Mesure {
    double codage, decodage;
    size_t octets;
};

#ifdef ECRAN_REFERENCES
// The frame as R, G, B bytes, which both libraries take.
std::vector<uint8_t> Rgb(const std::vector<uint32_t>& image)
{
    std::vector<uint8_t> rgb(image.size() * 3);
    for (size_t i = 0; i < image.size(); i++) {
        rgb[3 * i] = (uint8_t)(image[i] >> 16);
        rgb[3 * i + 1] = (uint8_t)(image[i] >> 8);
        rgb[3 * i + 2] = (uint8_t)image[i];
    }
    return rgb;
}

bool JpegCoder(const std::vector<uint8_t>& rgb, int qualite, bool sousEchantillon, std::vector<uint8_t>* sortie)
{
    jpeg_compress_struct c;
    jpeg_error_mgr erreurs;
    c.err = jpeg_std_error(&erreurs);
    jpeg_create_compress(&c);
    unsigned char* tampon = nullptr;
    unsigned long taille = 0;
    jpeg_mem_dest(&c, &tampon, &taille);
    c.image_width = LargeurBanc;
    c.image_height = HauteurBanc;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, qualite, TRUE);
    c.dct_method = JDCT_ISLOW;
    c.comp_info[0].h_samp_factor = c.comp_info[0].v_samp_factor = sousEchantillon ? 2 : 1;
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW ligne = (JSAMPROW)&rgb[(size_t)c.next_scanline * LargeurBanc * 3];
        jpeg_write_scanlines(&c, &ligne, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    sortie->assign(tampon, tampon + taille);
    free(tampon);
    return taille > 0;
}

bool JpegDecoder(const std::vector<uint8_t>& flux, std::vector<uint8_t>* rgb)
{
    jpeg_decompress_struct d;
    jpeg_error_mgr erreurs;
    d.err = jpeg_std_error(&erreurs);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, flux.data(), (unsigned long)flux.size());
    jpeg_read_header(&d, TRUE);
    d.out_color_space = JCS_RGB;
    d.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&d);
    while (d.output_scanline < d.output_height) {
        JSAMPROW ligne = &(*rgb)[(size_t)d.output_scanline * LargeurBanc * 3];
        jpeg_read_scanlines(&d, &ligne, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return true;
}

Mesure Jpeg(const std::vector<uint8_t>& rgb, int qualite, bool sousEchantillon)
{
    std::vector<uint8_t> flux, sortie(rgb.size());
    Mesure m;
    m.codage = ImagesParSeconde([&] { return JpegCoder(rgb, qualite, sousEchantillon, &flux); });
    m.octets = flux.size();
    m.decodage = ImagesParSeconde([&] { return JpegDecoder(flux, &sortie); });
    return m;
}

Mesure Zlib(const std::vector<uint8_t>& rgb, int niveau)
{
    std::vector<uint8_t> flux(compressBound((uLong)rgb.size())), sortie(rgb.size());
    uLongf taille = 0;
    Mesure m;
    m.codage = ImagesParSeconde([&] {
        taille = (uLongf)flux.size();
        return compress2(flux.data(), &taille, rgb.data(), (uLong)rgb.size(), niveau) == Z_OK;
    });
    m.octets = taille;
    m.decodage = ImagesParSeconde([&] {
        uLongf n = (uLongf)sortie.size();
        return uncompress(sortie.data(), &n, flux.data(), taille) == Z_OK && n == rgb.size();
    });
    if (sortie != rgb) m.decodage = -1;
    return m;
}

// A reference library's own row: its bytes and frames per second.
void Reference(const BenchTable& table, const char* nom, const Mesure& m)
{
    table.Row({nom, "", std::to_string(m.octets), BenchNumber(m.codage, 1), BenchNumber(m.decodage, 1)});
}
#endif

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<uint32_t> source = ImageBanc();
    // encoding, records, bytes, frames/s both ways; then the reference, the ratios to it, its bytes.
    const BenchTable table{BenchTsv(argc, argv), {-14, 7, 9, 9, 9, -13, 8, 8, 8}};
    std::vector<std::string> titles = {"encoding", "records", "bytes", "enc fps", "dec fps"};
#ifdef ECRAN_REFERENCES
    const std::vector<uint8_t> rgb = Rgb(source);
    const Mesure zlib1 = Zlib(rgb, 1), zlib6 = Zlib(rgb, 6);
    if (zlib1.decodage < 0 || zlib6.decodage < 0) {
        printf("zlib did not give the frame back\n");
        return 1;
    }
#else
    printf("libjpeg-turbo and zlib are not in this build: the codecs' own figures only\n");
#endif
    struct Cas {
        const char* nom;
        int codage, qualite;
    } cas[] = {{"brut", 0, 0},        {"plages", 1, 0},        {"copies", 2, 0},         {"sans-perte", 3, 0},
               {"dct-q50-420", 4, 50}, {"dct-q90-420", 4, 90}, {"dct-q50-444", 4, 150}, {"dct-q90-444", 4, 190}};
    std::vector<uint32_t> image(source.size());
#ifdef ECRAN_REFERENCES
    titles.insert(titles.end(), {"beside", "enc x", "dec x", "bytes x"});
#endif
    table.Titles(titles);
    for (const Cas& c : cas) {
        std::vector<std::vector<uint8_t>> messages;
        Mesure m;
        m.codage = ImagesParSeconde([&] { return CoderEcranBanc(source, c.codage, c.qualite, &messages); });
        if (m.codage < 0) {
            printf("%-14s refused by its encoder\n", c.nom);
            return 1;
        }
        m.octets = 0;
        for (auto& r : messages) m.octets += r.size();
        m.decodage = ImagesParSeconde([&] {
            for (auto& r : messages) {
                RectangleEcran rectangle;
                if (!DecoderEcran(r.data(), r.size(), image.data(), LargeurBanc, HauteurBanc, &rectangle)) return false;
            }
            return true;
        });
        if (m.decodage < 0) {
            printf("%-14s rejected by the decoder\n", c.nom);
            return 1;
        }
        if (c.codage != 4 && image != source) {
            printf("%-14s decoded to other pixels\n", c.nom);
            return 1;
        }
#ifdef ECRAN_REFERENCES
        // The DCT beside libjpeg-turbo at its quality and subsampling, the others beside zlib level 1.
        char beside[24];
        Mesure reference = zlib1;
        snprintf(beside, sizeof beside, "zlib-1");
        if (c.codage == 4) {
            int q = c.qualite > 100 ? c.qualite - 100 : c.qualite;
            reference = Jpeg(rgb, q, c.qualite <= 100);
            snprintf(beside, sizeof beside, "jpeg-q%d-%s", q, c.qualite <= 100 ? "420" : "444");
        }
        table.Row({c.nom, std::to_string(messages.size()), std::to_string(m.octets), BenchNumber(m.codage, 1),
                   BenchNumber(m.decodage, 1), beside, BenchNumber(m.codage / reference.codage, 2),
                   BenchNumber(m.decodage / reference.decodage, 2),
                   BenchNumber((double)m.octets / (double)reference.octets, 3)});
        if (c.codage == 4) Reference(table, beside, reference);
#else
        table.Row({c.nom, std::to_string(messages.size()), std::to_string(m.octets), BenchNumber(m.codage, 1),
                   BenchNumber(m.decodage, 1)});
#endif
    }
#ifdef ECRAN_REFERENCES
    Reference(table, "zlib-1", zlib1);
    Reference(table, "zlib-6", zlib6);
#endif
    // The codec's self-check with its own timing: whole milliseconds over four 64 x 64 images.
    TempsCodecs temps;
    int echecs = AutoTestCodecs(&temps);
    printf("AutoTestCodecs: %d failed; copies %llu us, lossless %llu us, DCT %llu us\n", echecs,
           (unsigned long long)temps.copies, (unsigned long long)temps.sansPerte, (unsigned long long)temps.dct);
    return echecs ? 1 : 0;
}
