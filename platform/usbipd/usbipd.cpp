// usbipd stand-in. Environment:
//   QUILOR_USBIPD_LISTE    file whose bytes "list" prints as they are
//   QUILOR_USBIPD_ATTENTE  milliseconds "list" then waits with its output still open (a stall)
//   QUILOR_USBIPD_CODE     exit code of bind and unbind (default 0)
//   QUILOR_USBIPD_JOURNAL  file that gets one line per call: the folder it ran from and its arguments
// Any other command line exits with 2.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string Variable(const char* nom)
{
    char v[1024];
    DWORD n = GetEnvironmentVariableA(nom, v, sizeof v);
    return n > 0 && n < sizeof v ? std::string(v, n) : std::string();
}

void Journal(int argc, char** argv)
{
    std::string chemin = Variable("QUILOR_USBIPD_JOURNAL");
    if (chemin.empty()) return;
    FILE* f = fopen(chemin.c_str(), "ab");
    if (!f) return;
    char programme[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, programme, MAX_PATH);
    fprintf(f, "%s", programme);
    for (int i = 1; i < argc; i++) fprintf(f, " %s", argv[i]);
    fprintf(f, "\n");
    fclose(f);
}

}  // namespace

int main(int argc, char** argv)
{
    Journal(argc, argv);
    if (argc == 2 && !strcmp(argv[1], "list")) {
        FILE* f = fopen(Variable("QUILOR_USBIPD_LISTE").c_str(), "rb");
        if (!f) return 1;
        char bloc[4096];
        size_t n;
        while ((n = fread(bloc, 1, sizeof bloc, f)) > 0) fwrite(bloc, 1, n, stdout);
        fclose(f);
        fflush(stdout);
        std::string attente = Variable("QUILOR_USBIPD_ATTENTE");
        if (!attente.empty()) Sleep((DWORD)atoi(attente.c_str()));
        return 0;
    }
    if (argc == 4 && (!strcmp(argv[1], "bind") || !strcmp(argv[1], "unbind")) && !strcmp(argv[2], "--busid")) {
        std::string code = Variable("QUILOR_USBIPD_CODE");
        return code.empty() ? 0 : atoi(code.c_str());
    }
    return 2;
}
