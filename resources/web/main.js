// Shows that the application's own pages reach it through the page bridge.
"use strict";

function setStatus(text) {
  document.getElementById("bridge-status").textContent = text;
}

async function showProductName() {
  const bridge = window.orvane;
  if (!bridge || typeof bridge.invoke !== "function") {
    setStatus("The application bridge is not available on this page.");
    return;
  }
  try {
    const name = String(await bridge.invoke("application", "name"));
    document.getElementById("product-name").textContent = name;
    setStatus(`${name} answered through the application bridge.`);
  } catch {
    setStatus("The application did not answer.");
  }
}

document.addEventListener("DOMContentLoaded", showProductName);
