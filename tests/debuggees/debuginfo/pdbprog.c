/* A program whose debug information is a PDB, read through the system symbol handler. */
static int Square(int value) { return value * value; }

int Sumofsquares(int count) {
  int total = 0;
  for (int i = 0; i < count; ++i) total += Square(i);
  return total;
}

int main(void) { return Sumofsquares(4) == 14 ? 0 : 1; }
