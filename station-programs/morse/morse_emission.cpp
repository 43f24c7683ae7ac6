/* Emission, keying and tape of the trainer; the window only feeds it the time. */
#include "morse_emission.h"

#include <string.h>

#include "cat.h"

// Right while the two times are less than 2^31 ms apart. With a = 5 just after the wrap and b =
// 0xFFFFFFFB just before it, the result is 10.
static int Ecart(uint32_t a, uint32_t b) { return (int32_t)(a - b); }

void InitialiserMoteur(MoteurMorse *m, const SortieSon *son, uint32_t maintenant) {
  memset(m, 0, sizeof *m);
  // Without a device the callbacks stay null, and DemarrerSon then runs the emission silently.
  if (son) m->son = *son;
  m->liste.elements[0] = {AmorceMs, 0, 0};
  m->liste.nombre = 1;
  m->animerJusque = maintenant;
  m->bande.dernierSlot = maintenant / 10;
  m->bande.dernierRedessin = maintenant / 10;
}

// The state is recorded even when the line is not keyed, since tick flags depend on it; DTR moves
// only on a change.
static void AppliquerCle(MoteurMorse *m, int k) {
  if (k == m->etatCle) return;
  m->etatCle = k;
  if (m->manipulation && LiaisonCatActive()) LigneDtrCat(k);
}

void DemarrerSon(MoteurMorse *m, uint32_t maintenant) {
  m->elementCourant = 0;
  m->enCours = 1;
  m->debutElement = maintenant;
  // An open device is reset, not reopened, so that its queued buffers come back before they are
  // filled again. A failed opening is tried again at the next start.
  if (m->appareil) {
    m->son.reinitialiser(m->son.contexte);
    m->joue = 0;
  } else {
    m->appareil = m->son.ouvrir ? m->son.ouvrir(m->son.contexte) : 0;
  }
  if (m->appareil) {
    m->synthese = SyntheseMorse{};
    m->tamponSuivant = 0;
    m->joue = 1;
    // Queued in index order, so buffer 0 finishes first and tamponSuivant starts there.
    for (int i = 0; i < NombreTampons; i++) {
      RemplirTamponSon(&m->synthese, &m->liste, m->son.echantillons(m->son.contexte, i));
      m->son.envoyer(m->son.contexte, i);
    }
  }
  // Element 0 is the silent lead-in, so a restart with the key down releases it at once.
  AppliquerCle(m, m->liste.elements[0].baisse);
}

void ArreterEmission(MoteurMorse *m, uint32_t maintenant) {
  // When TickMoteur calls this at the natural end, enCours is already 0: the device is not reset
  // and the buffers still queued play out.
  if (m->enCours) {
    if (m->appareil) m->son.reinitialiser(m->son.contexte);
    m->joue = 0;
  }
  m->enCours = 0;
  if (m->etatCle == 1) {
    m->etatCle = 0;
    if (m->manipulation && LiaisonCatActive()) LigneDtrCat(0);
  }
  m->animerJusque = maintenant + AnimationApresArretMs;
}

// The walk only goes forward, so times must be asked in rising order; an earlier one just gets the
// current element's state. Starts advance by the exact durations, not by the tick time, so late
// ticks add no drift.
int EtatManipulateur(MoteurMorse *m, uint32_t t) {
  if (!m->enCours) return 0;
  while (m->elementCourant < m->liste.nombre &&
         Ecart(t, m->debutElement) >= m->liste.elements[m->elementCourant].duree) {
    m->debutElement += m->liste.elements[m->elementCourant].duree;
    m->elementCourant++;
  }
  if (m->elementCourant >= m->liste.nombre) {
    m->enCours = 0;
    return 0;
  }
  return m->liste.elements[m->elementCourant].baisse;
}

void LibererCle(MoteurMorse *m) {
  if (m->etatCle) {
    m->etatCle = 0;
    if (m->manipulation && LiaisonCatActive()) LigneDtrCat(0);
  }
  if (LiaisonCatActive()) LigneDtrCat(0);
}

void MesurerLatence(BandeMorse *b, uint32_t maintenant) {
  if (!b->mesure) return;
  int d = Ecart(maintenant, b->tempsApresRedessin);
  b->mesure = 0;
  if (d < 0 || d > 4999) return;
  // Rises at once and falls by a quarter of the difference: 12 followed by a sample of 4 gives (36
  // + 4) / 4 = 10.
  b->latence = d > b->latence ? d : (3 * b->latence + d) / 4;
}

void FinRedessin(BandeMorse *b, uint32_t maintenant) {
  b->mesure = 1;
  b->tempsApresRedessin = maintenant;
}

int RemplirBande(MoteurMorse *m, uint32_t slot) {
  BandeMorse *b = &m->bande;
  int retard = Ecart(slot, b->dernierSlot);
  // The slot number drops back to 0 when the clock wraps, which makes the difference negative;
  // that case also restarts 1000 slots back.
  if (retard > BandeRattrapageMax || retard < 0) b->dernierSlot = slot - BandeRattrapageMax;
  int ecrits = 0;
  while (Ecart(slot, b->dernierSlot) > 0) {
    uint32_t s = b->dernierSlot + 1;
    b->bande[s % BandeSlots] = (uint8_t)EtatManipulateur(m, s * 10u);
    b->dernierSlot = s;
    ecrits++;
  }
  return ecrits;
}

// The key is up while the engine is idle: the slots it passes over read so when the tape is
// painted again, instead of what the ring held from an older emission.
static void EffacerBande(BandeMorse *b, uint32_t slot) {
  int ecart = Ecart(slot, b->dernierSlot);
  // A gap as long as the ring covers every slot, so the whole ring is cleared in one go.
  if (ecart >= BandeSlots) {
    memset(b->bande, 0, sizeof b->bande);
    return;
  }
  for (int i = 1; i <= ecart; i++) b->bande[(b->dernierSlot + (uint32_t)i) % BandeSlots] = 0;
}

static void RafraichirSon(MoteurMorse *m) {
  if (!m->appareil || !m->joue) return;
  if (m->synthese.element >= m->liste.nombre) {
    m->joue = 0;
    return;
  }
  // Buffers are taken strictly in queue order, so one that is done early waits for those before
  // it.
  while (m->son.fini(m->son.contexte, m->tamponSuivant)) {
    RemplirTamponSon(&m->synthese, &m->liste, m->son.echantillons(m->son.contexte, m->tamponSuivant));
    m->son.envoyer(m->son.contexte, m->tamponSuivant);
    m->tamponSuivant = (m->tamponSuivant + 1) % NombreTampons;
    if (m->synthese.element >= m->liste.nombre) {
      m->joue = 0;
      break;
    }
  }
}

int TickMoteur(MoteurMorse *m, uint32_t maintenant) {
  BandeMorse *b = &m->bande;
  uint32_t slot = maintenant / 10;
  // Read before the tape is filled, because that walk may already pass the last element and clear
  // enCours.
  int etaitEnCours = m->enCours;
  if (!m->enCours && Ecart(maintenant, m->animerJusque) >= 0) {
    RafraichirSon(m);
    EffacerBande(b, slot);
    b->dernierSlot = slot;
    m->animerJusque = maintenant;  // stays within reach of the 32-bit comparison
    return 0;
  }
  RafraichirSon(m);
  // Must come before the key is read at the present time, as its slots are earlier and the walk
  // cannot go back.
  RemplirBande(m, slot);
  int drapeaux = 0;
  int k = EtatManipulateur(m, maintenant);
  if (k != m->etatCle) {
    AppliquerCle(m, k);
    drapeaux |= TickCleChangee;
  }
  if (etaitEnCours && !m->enCours) {
    ArreterEmission(m, maintenant);
    drapeaux |= TickTermine;
  }

  int redessiner;
  uint32_t L = b->dernierRedessin;
  if (b->latence >= 40) {
    redessiner = Ecart(maintenant, L * 10u) >= 3 * b->latence;
    if (redessiner && m->enCours && m->elementCourant < m->liste.nombre) {
      uint32_t fin = m->debutElement + m->liste.elements[m->elementCourant].duree;
      // A redraw must not delay the next key change: with a latency of 50 ms it starts only if
      // more than 69 ms of the element remain.
      redessiner = Ecart(fin, maintenant) > b->latence + 19;
    }
  } else {
    redessiner = (drapeaux & TickCleChangee) || Ecart(slot, L) > 2;
  }
  if (redessiner) {
    b->dernierRedessin = slot;
    drapeaux |= TickRedessiner;
  }
  return drapeaux;
}

static const uint32_t Allumee = 0xFFC233, Eteinte = 0x4A4030, Anneau = 0x202020, Fond = 0xF3F3F3;
static const uint32_t BandeFond = 0x18202C, LigneCentre = 0x303C4C, Repere = 0x6C7888;

void PeindreBande(const BandeMorse *b, int etatCle, uint32_t *pixels) {
  for (int y = 0; y < BandeHauteur; y++) {
    uint32_t *ligne = pixels + y * BandeLargeur;
    for (int x = 0; x < 72; x++) {
      // Squared distance from the lamp's centre at (28, 28): up to 22 pixels is lamp, up to 26
      // ring, beyond that background.
      int dx = x - 28, dy = y - 28, r2 = dx * dx + dy * dy;
      ligne[x] = r2 <= 484 ? (etatCle ? Allumee : Eteinte) : r2 <= 676 ? Anneau : Fond;
    }
    for (int k = 0; k < BandeColonnes; k++) {
      uint32_t couleur;
      if (y >= 16 && y <= 39) {
        // Column 0 is the newest slot and is drawn at the right edge, so the tape runs leftwards
        // into the past.
        uint32_t s = b->dernierSlot - (uint32_t)k;
        couleur = b->bande[s % BandeSlots] ? Allumee : (y == 28 ? LigneCentre : BandeFond);
      } else {
        couleur = (k % 100 == 0 && (y <= 5 || y >= 50)) ? Repere : BandeFond;
      }
      ligne[BandeLargeur - 1 - k] = couleur;
    }
  }
}

const char *NomPosteCat(const char *reponse) {
  size_t n = reponse ? strlen(reponse) : 0;
  // The empty case is tested first, since n - 1 would wrap around. An unrecognised answer is
  // returned as the caller's own pointer and lives only as long as that buffer.
  if (n == 0 || reponse[n - 1] != ';') return nullptr;
  return strcmp(reponse, "ID0650;") == 0 ? "Yaesu FT-891" : reponse;
}
