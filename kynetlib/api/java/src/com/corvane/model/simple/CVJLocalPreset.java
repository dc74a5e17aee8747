package com.corvane.model.simple;

/** A local preset of a virtual matrix, filled by discovery. */
public class CVJLocalPreset {
    private int number;
    private int numberSwitches;
    private String name;
    private String description;

    public void SetNumber(int number) { this.number = number; }
    public void SetNumberSwitches(int numberSwitches) { this.numberSwitches = numberSwitches; }
    public void SetName(String name) { this.name = name; }
    public void SetDescription(String description) { this.description = description; }

    public int GetNumber() { return number; }
    public int GetNumberSwitches() { return numberSwitches; }
    public String GetName() { return name; }
    public String GetDescription() { return description; }
}
