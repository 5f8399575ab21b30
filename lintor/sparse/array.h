// Array: the index-guarded vector of doubles that holds every per-particle
// quantity. For n particles it has 3n elements; x, y and z of particle p sit
// at 3p, 3p + 1 and 3p + 2.
//
// Every element access is checked. The check is inline and the failure path
// is a cold out-of-line call, so a guarded loop costs one compare and one
// well-predicted branch per access.
#pragma once

class Array {
  public:
    int size = 0;
    double* data = nullptr;

    Array() = default;
    ~Array();
    // The Array is the only owner of its block.
    Array(const Array&) = delete;
    Array& operator=(const Array&) = delete;

    // Element i for 0 <= i < size; any other index is fatal.
    double& operator()(int i) {
        if (__builtin_expect(static_cast<unsigned>(i) >= static_cast<unsigned>(size), 0)) {
            indexFailed();
        }
        return data[i];
    }
    const double& operator()(int i) const {
        if (__builtin_expect(static_cast<unsigned>(i) >= static_cast<unsigned>(size), 0)) {
            indexFailed();
        }
        return data[i];
    }

    // Elements 3p, 3p + 1 and 3p + 2, particle p's x, y and z, with one
    // check for the three; any p whose elements are not all inside is fatal.
    const double* particle(int p) const {
        // In 64 bits 3p + 2 cannot overflow, and a negative p makes it negative.
        if (__builtin_expect(static_cast<unsigned long long>(3LL * p + 2) >=
                                 static_cast<unsigned long long>(size),
                             0)) {
            indexFailed();
        }
        return data + 3 * static_cast<long long>(p);
    }

    // Allocates a fresh zeroed block of n elements without releasing a block
    // already held: only for Arrays that hold none.
    void init(int n);
    // Reallocates only when n differs from size; always zeroes every element.
    void resize(int n);
    // Sets every element to 0.
    void zero();

  private:
    [[noreturn]] static void indexFailed();
};

// y(i) = x(i) * s over the length of x; y may be x.
void scaleVek(Array& y, const Array& x, double s);
// z(i) = x(i) + y(i) over the length of x; z may be x or y.
void addVek(Array& z, const Array& x, const Array& y);
