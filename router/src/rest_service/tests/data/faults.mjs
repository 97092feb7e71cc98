// Calls that succeed, fail, never end or exhaust the heap, for the plugin's tests.
// faults.run(kind, argument)
export const faults = {
  run(kind, argument) {
    switch (kind) {
      case "echo":
        return argument;
      case "throw":
        throw new Error(argument);
      case "loop":
        console.log("faults: looping");
        for (;;) {}
      case "never":
        return new Promise(() => {});
      case "heap": {
        // Many small allocations, all kept.
        const kept = [];
        for (;;) kept.push({ index: kept.length, text: "x".repeat(16) + kept.length });
      }
      case "import":
        return import(argument);
      default:
        throw new Error("unknown kind " + kind);
    }
  },
};
