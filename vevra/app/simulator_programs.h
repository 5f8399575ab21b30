// The parameter names of every program of the simulator, and their positions.
//
// A CGStruct looks its parameters up once, in the order of the name list it is
// given, and a pass addresses them by position afterwards. Each list below sits
// next to the enum of its positions so that the two cannot drift apart. Some
// names are declared by a program and never set by any pass (p, pos, MatL, Ml);
// the programs ignore them.
#pragma once

namespace program {

// Vertex stage of the three force passes.
enum MainVertex1 { kVertexSize };
inline constexpr const char* kMainVertex1[] = {"size"};

// The particle mass is no parameter: the program holds its own, which a test
// keeps equal to Simulator::kMass.
enum BeregnF { kFP0, kFV0, kFRest, kFKs, kFKd, kFSize };
inline constexpr const char* kBeregnF[] = {"P0", "V0", "rest", "ks", "kd", "size"};

enum BeregnDFDX { kDxP0, kDxV0, kDxRest, kDxKs, kDxKd, kDxSizeBIG, kDxSize };
inline constexpr const char* kBeregnDFDX[] = {"P0", "V0", "rest", "ks", "kd", "sizeBIG", "size"};

enum BeregnDFDV { kDvP0, kDvV0, kDvKs, kDvKd, kDvSizeBIG, kDvSize };
inline constexpr const char* kBeregnDFDV[] = {"P0", "V0", "ks", "kd", "sizeBIG", "size"};

// Where the three force programs keep the parameters they share; kAbsent for
// one a program does not have.
inline constexpr int kAbsent = -1;
struct ForceParams {
    int p0;
    int v0;
    int rest;
    int ks;
    int kd;
    int sizeBig;
    int size;
};
inline constexpr ForceParams kBeregnFParams = {kFP0, kFV0, kFRest, kFKs, kFKd, kAbsent, kFSize};
inline constexpr ForceParams kBeregnDFDXParams = {kDxP0, kDxV0,      kDxRest, kDxKs,
                                                  kDxKd, kDxSizeBIG, kDxSize};
inline constexpr ForceParams kBeregnDFDVParams = {kDvP0, kDvV0,      kAbsent, kDvKs,
                                                  kDvKd, kDvSizeBIG, kDvSize};

inline constexpr const char* kLinkSparse[] = {"tex", "size"};

enum ItererV0 { kIvV0, kIvDV, kIvDt, kIvSize };
inline constexpr const char* kItererV0[] = {"V0", "DV", "dt", "size"};

enum ItererP0 { kIpV0, kIpDV, kIpP0, kIpDt, kIpSize };
inline constexpr const char* kItererP0[] = {"V0", "DV", "P0", "dt", "size"};

enum GenererA { kGaM, kGaDfdv, kGaDfdx, kGaDt, kGaSize, kGaSizeS };
inline constexpr const char* kGenererA[] = {"M", "dfdv", "dfdx", "dt", "size", "sizeS"};

enum MulSMatVekFil { kSmMatD, kSmMatL, kSmS, kSmVek, kSmPos, kSmSize, kSmSizeBIG, kSmFaktor };
inline constexpr const char* kMulSMatVekFil[] = {"MatD", "MatL", "S",       "Vek",
                                                 "pos",  "size", "sizeBIG", "faktor"};

// sumVekVek, minusVekVek and mulVekVek.
enum VekVek { kVvV0, kVvV1, kVvVar, kVvP, kVvSize, kVvIndA, kVvIndB };
inline constexpr const char* kVekVek[] = {"v0", "v1", "var", "p", "size", "indA", "indB"};

enum MulIMatVekFil { kImIMat, kImS, kImVek, kImPos, kImSize, kImFaktor };
inline constexpr const char* kMulIMatVekFil[] = {"IMat", "S", "Vek", "pos", "size", "faktor"};

enum SumVekVekA { kVaV0, kVaV1, kVaP, kVaSize, kVaFaktor };
inline constexpr const char* kSumVekVekA[] = {"v0", "v1", "p", "size", "faktor"};

// genP and genP1.
enum GenP { kGpA, kGpSize };
inline constexpr const char* kGenP[] = {"A", "size"};

enum SumRekke { kSrM, kSrMl, kSrSize };
inline constexpr const char* kSumRekke[] = {"M", "Ml", "size"};

enum Halver { kHaV, kHaForrigeSize, kHaSize };
inline constexpr const char* kHalver[] = {"v", "forrigeSize", "size"};

enum MulPiksel { kMpV0, kMpV1, kMpSize };
inline constexpr const char* kMulPiksel[] = {"v0", "v1", "size"};

enum Kopier { kKoV, kKoSize, kKoIndA, kKoIndB, kKoVar };
inline constexpr const char* kKopier[] = {"v", "size", "indA", "indB", "var"};

enum Filter { kFiV, kFiS, kFiSize };
inline constexpr const char* kFilter[] = {"v", "S", "size"};

inline constexpr const char* kDrawResult[] = {"P0", "pos", "size", "mv"};

}  // namespace program
