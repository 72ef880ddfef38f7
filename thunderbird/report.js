"use strict";
// Subjects come from mail: they are shown as text only, never as markup.

function showReport() {
  let report = { heading: "", lines: [], hints: [] };
  try {
    report = Object.assign(report, JSON.parse(decodeURIComponent(location.hash.slice(1))));
  } catch (e) {
    report.heading = "Send to Vorrel: the report could not be read.";
  }
  document.getElementById("heading").textContent = report.heading;
  const list = document.getElementById("lines");
  for (const line of report.lines) {
    const item = document.createElement("li");
    item.textContent = line;
    list.append(item);
  }
  document.getElementById("hints").textContent = report.hints.join(" ");
  const close = document.getElementById("close");
  close.addEventListener("click", () => window.close());
  close.focus();
}

showReport();
