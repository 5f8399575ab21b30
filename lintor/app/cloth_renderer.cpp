// Cloth rendering in immediate-mode OpenGL. Normals come from single-precision cross products
// of the triangle edges, summed per vertex and normalised in double; texture coordinates are
// taken once, from the first frame's positions, and then move with the cloth. Every element
// access goes through the guarded Array.
#include "lintor/app/cloth_renderer.h"

#include <cmath>
#include <cstdio>

#include <GL/gl.h>

#include "lintor/app/app_state.h"
#include "lintor/app/mouse_camera.h"
#include "lintor/app/sheet_watch.h"
#include "lintor/app/textures.h"
#include "lintor/physics/fabric.h"
#include "lintor/physics/vek3.h"
#include "lintor/sparse/parallel.h"

namespace {

const GLfloat kLightAmbient[4] = {0.7f, 0.7f, 0.7f, 1.0f};
const GLfloat kLightDiffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const GLfloat kLightStartPosition[4] = {4.0f, 4.0f, 6.0f, 1.0f};
const GLfloat kOrigin[4] = {0.0f, 0.0f, 0.0f, 1.0f};

Array texCoords;  // made on the first frame, released at process exit
bool texCoordsPending = true;

Vek3 particle(const Array& x, int k) {
    return Vek3(float(x(3 * k)), float(x(3 * k + 1)), float(x(3 * k + 2)));
}

// Keeps the step's report for the overlay, and says on standard output when a step's tolerance
// was not reached within the cap; once, until a step reaches it again, not at every frame.
void noteSolve(const SolveReport& report) {
    static bool missed = false;
    if (!report.reachedTolerance && !missed) {
        std::printf(
            "Toleransen %g ble ikke n\xe5"
            "dd p\xe5 %d sveip i steg %d (relativ residual %.3g)\n",
            solveOptions.settings.tolerance, report.sweeps, fabric.stepCount, report.residual);
    }
    missed = !report.reachedTolerance;
    lastSolve = report;
}

void addNormal(Array& normals, int k, const Vek3& n) {
    normals(3 * k) += n.x;
    normals(3 * k + 1) += n.y;
    normals(3 * k + 2) += n.z;
}

void emitVertex(int k) {
    glTexCoord2f(float(texCoords(2 * k)), float(texCoords(2 * k + 1)));
    glNormal3f(float(fabric.normals(3 * k)), float(fabric.normals(3 * k + 1)),
               float(fabric.normals(3 * k + 2)));
    glVertex3f(float(fabric.x(3 * k)), float(fabric.x(3 * k + 1)), float(fabric.x(3 * k + 2)));
}

}  // namespace

void initRendering() {
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    lagTgaTekstur(&logoTexture, "logo.tga", 0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glLightfv(GL_LIGHT0, GL_AMBIENT, kLightAmbient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, kLightDiffuse);
    glLightfv(GL_LIGHT0, GL_POSITION, kLightStartPosition);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
}

void computeTexCoords(Array& coords, const Array& x, int particleCount) {
    for (int i = 0; i < particleCount; ++i) {
        coords(2 * i) = (kSheetSize - x(3 * i)) / kSheetSize;
        coords(2 * i + 1) = (kSheetSize - x(3 * i + 1)) / kSheetSize;
    }
}

void computeNormals(Array& normals, const TriMesh& mesh, const Array& x) {
    normals.zero();
    for (int t = 0; t < mesh.triangleCount; ++t) {
        const Triangle& triangle = *mesh.triangles[t];
        const Vek3 pa = particle(x, triangle.p0);
        const Vek3 e1 = particle(x, triangle.p1) - pa;
        const Vek3 e2 = particle(x, triangle.p2) - pa;
        const Vek3 n = e1.cross(e2);
        addNormal(normals, triangle.p0, n);
        addNormal(normals, triangle.p1, n);
        addNormal(normals, triangle.p2, n);
    }
    for (int i = 0; 3 * i < normals.size; ++i) {
        const double nx = normals(3 * i);
        const double ny = normals(3 * i + 1);
        const double nz = normals(3 * i + 2);
        const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
        if (length > 0.0) {
            normals(3 * i) = nx / length;
            normals(3 * i + 1) = ny / length;
            normals(3 * i + 2) = nz / length;
        }
    }
}

void drawCloth() {
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, clothTexture);

    applyCamera();
    glLightfv(GL_LIGHT0, GL_POSITION, lightPosition);

    glBegin(GL_LINES);
    glVertex4fv(lightPosition);
    glVertex4fv(kOrigin);
    glEnd();

    if (texCoordsPending) {
        const int particleCount = fabric.mesh.vertexCount;
        texCoords.init(2 * particleCount);
        computeTexCoords(texCoords, fabric.x, particleCount);
        texCoordsPending = false;
    }

    // Every frame, so that the load's last look is recent when P starts the sheet.
    followLoad(fabric.mesh.vertexCount);
    if (running) {
        fabric.beregnF();
        const SolveReport report = fabric.step(solveOptions.settings);
        noteSolve(report);
        watchStep(report);
        pauseWhenDue();
    }

    computeNormals(fabric.normals, fabric.mesh, fabric.x);

    glBegin(GL_TRIANGLES);
    for (int t = 0; t < fabric.mesh.triangleCount; ++t) {
        const Triangle& triangle = *fabric.mesh.triangles[t];
        emitVertex(triangle.p0);
        emitVertex(triangle.p1);
        emitVertex(triangle.p2);
    }
    glEnd();
}
