/* The source windows' program: its lines are listed, marked and stopped at. */
static volatile int gTotal;

static void Add(int value) {
  gTotal += value;
}

int main(void) {
  for (int i = 0; i < 3; ++i) {
    Add(i);
  }
  return gTotal == 3 ? 0 : 1;
}
