// Array storage and the element-wise vector operations. The loops go through
// the guarded element access like every other user of an Array, so a short
// operand ends the run with the Array message instead of reaching outside a
// block.
#include "lintor/sparse/array.h"

#include "lintor/sparse/fatal_error.h"

Array::~Array() {
    delete[] data;
    data = nullptr;
}

__attribute__((cold, noinline)) void Array::indexFailed() {
    fatalError("Feil i Array::operator()\n");
}

void Array::init(int n) {
    size = n;
    data = new double[n];
    zero();
}

void Array::resize(int n) {
    if (n != size) {
        size = n;
        delete[] data;
        data = new double[n];
    }
    zero();
}

void Array::zero() {
    for (int i = 0; i < size; ++i) {
        data[i] = 0.0;
    }
}

void scaleVek(Array& y, const Array& x, double s) {
    for (int i = 0; i < x.size; ++i) {
        y(i) = x(i) * s;
    }
}

void addVek(Array& z, const Array& x, const Array& y) {
    for (int i = 0; i < x.size; ++i) {
        z(i) = x(i) + y(i);
    }
}
