/*
 * Supplies the simulator tests with a simulator and moves float texels between vectors and OpenGL.
 * makeSimulator has to come first, because its first call opens the window whose context all the
 * other functions use. A test then uploads its inputs, runs preparePasses and the pass it checks,
 * and compares what readBack returns.
 */
#include "simulator_fixture.h"

#include <random>

#include <gtest/gtest.h>

#include <GL/glew.h>

#include "hidden_gl_window.h"
#include "vevra/gpu/draw.h"
#include "vevra/gpu/read_back.h"
#include "vevra/gpu/tekstur.h"
#include "vevra/gpu/texture_names.h"

Simulator* makeSimulator(int width, int height) {
    // Never destroyed, so every simulator made stays reachable until the process ends.
    static std::vector<Simulator*>* all = [] {
        openHiddenGlWindow();
        initTextureNames();
        return new std::vector<Simulator*>;
    }();
    all->push_back(new Simulator(width, height));
    return all->back();
}

void preparePasses() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
}

std::vector<float> readBack(const DrawObject* target, int width, int height) {
    std::vector<float> data(4 * width * height);
    lesTekstur(target->m_fbo, target->m_attachment, width, height, data.data());
    // Unbinds the framebuffer object used for reading, so that later drawing does not land in it
    // by accident.
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    return data;
}

// ASSERT_EQ returns from this function only: on a size mismatch the texture keeps its old contents
// and the calling test goes on, already marked as failed.
void upload(Tekstur* texture, const std::vector<float>& data) {
    ASSERT_EQ(data.size(), 4u * texture->getWidth() * texture->getHeight());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture->getId());
    glTexSubImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, 0, 0, texture->getWidth(), texture->getHeight(),
                    GL_BGRA, GL_FLOAT, data.data());
}

void upload(const DrawObject* target, const std::vector<float>& data) {
    upload(target->m_tekstur, data);
}

std::vector<float> randomValues(int count, float lo, float hi, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> distribution(lo, hi);
    std::vector<float> data(count);
    for (float& f : data) {
        f = distribution(gen);
    }
    return data;
}
