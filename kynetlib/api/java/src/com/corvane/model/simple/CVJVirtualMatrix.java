package com.corvane.model.simple;

/** A virtual matrix of a zone's model, filled by discovery. */
public class CVJVirtualMatrix {
    private int number;
    private int numSources;
    private int numDestinations;
    private int numPresets;
    private String name;
    private String description;

    public void SetNumber(int number) { this.number = number; }
    public void SetNumSources(int numSources) { this.numSources = numSources; }
    public void SetNumDestinations(int numDestinations) { this.numDestinations = numDestinations; }
    public void SetNumPresets(int numPresets) { this.numPresets = numPresets; }
    public void SetName(String name) { this.name = name; }
    public void SetDescription(String description) { this.description = description; }

    public int GetNumber() { return number; }
    public int GetNumSources() { return numSources; }
    public int GetNumDestinations() { return numDestinations; }
    public int GetNumPresets() { return numPresets; }
    public String GetName() { return name; }
    public String GetDescription() { return description; }
}
