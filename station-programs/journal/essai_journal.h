// Helpers of the native tests: a log opened for the test and contacts built in one line.
#ifndef QUILOR_JOURNAL_ESSAI_H
#define QUILOR_JOURNAL_ESSAI_H

#include <stdio.h>
#include <string.h>

#include "journal.h"

// Opens the log on construction and frees it when the test leaves its scope. Copying is deleted
// because two copies would free the same contacts array.
struct JournalEssai {
  Journal j;
  JournalEssai() { OuvrirJournal(&j); }
  ~JournalEssai() { FermerJournal(&j); }
  JournalEssai(const JournalEssai &) = delete;
  JournalEssai &operator=(const JournalEssai &) = delete;
};

inline ContactJournal Contact(const char *indicatif, const char *date = "20240501", const char *heure = "120000",
                              const char *bande = "20m", const char *mode = "FT8") {
  ContactJournal c;
  // Fields not set below, such as the reports and the locator, read as empty strings thanks to
  // this.
  memset(&c, 0, sizeof c);
  snprintf(c.indicatif, sizeof c.indicatif, "%.13s", indicatif);
  snprintf(c.date, sizeof c.date, "%s", date);
  snprintf(c.heure, sizeof c.heure, "%.6s", heure);
  snprintf(c.bande, sizeof c.bande, "%s", bande);
  snprintf(c.mode, sizeof c.mode, "%s", mode);
  return c;
}

#endif
